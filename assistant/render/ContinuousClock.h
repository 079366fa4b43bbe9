// The clock that delayed work sleeps on, behind a small interface so tests can move time by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <vector>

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

/// A clock that moves only when `advance` is called, for tests. Starts at zero. Thread-safe.
class ManualContinuousClock final : public ContinuousClock {
public:
    Duration now() const override;
    void sleepUntil(Duration deadline, std::stop_token stop) override;

    /// Moves the clock on and wakes the sleepers whose time has come.
    void advance(Duration by);

    /// The deadlines of the threads sleeping now, earliest first.
    std::vector<Duration> sleepers() const;
    /// Waits (in real time, at most `timeout`) until the deadlines of the sleeping threads are
    /// exactly `deadlines`, earliest first; true when they came to be.
    bool waitForSleepers(const std::vector<Duration>& deadlines,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    Duration now_{0};
    std::multiset<Duration> sleepers_;
};

}  // namespace assistant
