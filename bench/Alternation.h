// Timing two sides of a comparison on a machine that other work may share: each side's CPU time on
// this thread, and the sides taking turns at going first, so that neither always meets the heap and
// caches the other left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

namespace bench {

/// The CPU time of this thread, page faults included: another process's load does not count.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec spec{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
        return time_point(duration(int64_t{spec.tv_sec} * 1000000000 + spec.tv_nsec));
    }
};

/// Seconds of thread CPU time that `work` takes.
template <class Work>
double threadSeconds(Work&& work) {
    const auto start = ThreadClock::now();
    std::forward<Work>(work)();
    return std::chrono::duration<double>(ThreadClock::now() - start).count();
}

/// Runs both sides once, `first` first on even rounds and `second` first on odd ones; returns their
/// times in seconds as (first, second).
template <class First, class Second>
std::pair<double, double> timedInTurn(int64_t round, First&& first, Second&& second) {
    if (round % 2 == 0) {
        const double a = threadSeconds(first);
        return {a, threadSeconds(second)};
    }
    const double b = threadSeconds(second);
    return {threadSeconds(first), b};
}

}  // namespace bench
