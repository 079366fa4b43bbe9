/*
 * Backs the interface with std::chrono::steady_clock, whose epoch serves as the arbitrary origin.
 */
#include "assistant/render/ContinuousClock.h"

namespace assistant {

ContinuousClock::Duration SteadyContinuousClock::now() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SteadyContinuousClock::sleepUntil(Duration deadline, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // The predicate is always false, so only the deadline or a stop request ends the wait.
    wakeUp.wait_until(lock, stop, std::chrono::steady_clock::time_point(deadline), [] { return false; });
}

}  // namespace assistant
