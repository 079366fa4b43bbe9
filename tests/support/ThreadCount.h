// How many threads the process runs now, from /proc: a probe for work that should have stopped.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace testsupport {

inline int runningThreadCount() {
    int threads = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Threads:", 8) == 0 && std::sscanf(line + 8, "%d", &threads) == 1) break;
        }
        std::fclose(status);
    }
    return threads;
}

/// Whether the process runs at most `most` threads within `within`. A joined thread may still be
/// counted for a moment: the kernel wakes the joining thread before it has reaped the one that ended.
inline bool threadCountFallsTo(int most, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (runningThreadCount() > most) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
