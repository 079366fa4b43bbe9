// System-wide mouse-button presses outside this program: the window system reports a press that
// lands anywhere but in one of the program's own windows.
#pragma once

#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

/// Main thread only; handlers are called on the main thread.
class GlobalClickMonitor {
public:
    using Token = std::uint64_t;

    virtual ~GlobalClickMonitor() = default;

    /// Calls `handler` for every press of one of `buttons` outside this program's windows, until
    /// removed. Nothing when the window system refuses.
    virtual std::optional<Token> addMonitor(Qt::MouseButtons buttons, std::function<void()> handler) = 0;
    /// Stops the monitor; unknown tokens are ignored. No handler of a removed monitor is called
    /// after this returns, not even for a press already being delivered.
    virtual void removeMonitor(Token token) = 0;
};

}  // namespace platform
