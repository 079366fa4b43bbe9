// A clock for tests that moves only when the test moves it.
#pragma once

#include "assistant/render/ContinuousClock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <vector>

namespace assistant {

/// A clock that moves only when `advance` is called. Starts at zero. Thread-safe.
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
