// How much memory the process has resident now, from /proc, once the allocator has handed back to
// the system what it holds free (so memory freed in bulk, a parse's say, does not count as kept).
#pragma once

#include <cstdio>

#include <malloc.h>
#include <unistd.h>

namespace testsupport {

inline long long residentBytes() {
    long long size = 0;
    long long pages = 0;
    ::malloc_trim(0);
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld %lld", &size, &pages) != 2) pages = 0;
        std::fclose(statm);
    }
    return pages * ::sysconf(_SC_PAGESIZE);
}

}  // namespace testsupport
