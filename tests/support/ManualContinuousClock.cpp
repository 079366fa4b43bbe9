/*
 * A clock whose time moves only when advance is called, for tests of code that sleeps on it. All
 * state sits under one mutex, and every change to the time or to the waiting deadlines notifies
 * the one condition variable that sleepers and waitForSleepers share.
 */
#include "tests/support/ManualContinuousClock.h"

namespace assistant {

ContinuousClock::Duration ManualContinuousClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualContinuousClock::sleepUntil(Duration deadline, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    const auto sleeper = sleepers_.insert(deadline);
    changed_.notify_all();
    // Returns when advanced to the deadline or when stop is requested, whichever comes first.
    changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    sleepers_.erase(sleeper);
    changed_.notify_all();
}

void ManualContinuousClock::advance(Duration by) {
    std::lock_guard lock(mutex_);
    now_ += by;
    changed_.notify_all();
}

std::vector<ContinuousClock::Duration> ManualContinuousClock::sleepers() const {
    std::lock_guard lock(mutex_);
    return {sleepers_.begin(), sleepers_.end()};
}

bool ManualContinuousClock::waitForSleepers(const std::vector<Duration>& deadlines,
                                            std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return std::vector<Duration>(sleepers_.begin(), sleepers_.end()) == deadlines; });
}

}  // namespace assistant
