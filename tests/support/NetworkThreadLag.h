// Makes Qt's network thread lag once, as a loaded machine can: after delayNextEvent(), the next
// event that thread delivers to an object that runs an HTTP request there (Qt's
// QHttpThreadDelegate: told to start, to resize its read buffer, to delete itself) comes `pause`
// late, and the events after it go first, as when the scheduler held up the step that posted it.
//
//     testsupport::NetworkThreadLag lag(std::chrono::milliseconds(100));
//     ... once a request is under way: lag.delayNextEvent();
#pragma once

#include <chrono>

namespace testsupport {

class NetworkThreadLag {
public:
    explicit NetworkThreadLag(std::chrono::milliseconds pause);
    ~NetworkThreadLag();
    /// The next event the network thread delivers to a request object comes late.
    void delayNextEvent();
    NetworkThreadLag(const NetworkThreadLag&) = delete;
    NetworkThreadLag& operator=(const NetworkThreadLag&) = delete;

private:
    std::chrono::milliseconds pause_;
};

}  // namespace testsupport
