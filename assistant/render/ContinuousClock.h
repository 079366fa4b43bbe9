// The clock that delayed work sleeps on, behind a small interface so tests can move time by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace assistant {

/// A monotonic clock that threads can sleep on. Times are durations since an arbitrary origin.
class ContinuousClock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~ContinuousClock() = default;

    virtual Duration now() const = 0;
    /// Blocks the calling thread until the clock reaches `deadline`, or less long when a stop is
    /// requested on `stop` first (that is no error; the caller checks the token).
    virtual void sleepUntil(Duration deadline, std::stop_token stop) = 0;
};

/// The machine's monotonic clock.
class SteadyContinuousClock final : public ContinuousClock {
public:
    Duration now() const override;
    void sleepUntil(Duration deadline, std::stop_token stop) override;
};

}  // namespace assistant
