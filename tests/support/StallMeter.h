// The longest time the main thread kept a 1 ms timer waiting beyond its interval while the meter
// ran: how long the interface could not answer.
#pragma once

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace testsupport {

class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        last_ = Clock::now();
        timer_.start();
    }

    /// The longest wait so far, in milliseconds.
    double longestMs() const {
        const Clock::duration waiting = std::max(longest_, Clock::now() - last_);
        return std::max(0.0, std::chrono::duration<double, std::milli>(waiting).count() - 1);
    }

private:
    using Clock = std::chrono::steady_clock;

    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

/// True in a build with AddressSanitizer, where time figures mean little: tests assert them only
/// elsewhere.
constexpr bool kSanitizedBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

}  // namespace testsupport
