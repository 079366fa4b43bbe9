// How many threads the process runs now, from /proc: a probe for work that should have stopped.
#pragma once

#include <cstdio>
#include <cstring>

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

}  // namespace testsupport
