// How much memory the process has resident now, from /proc, once the allocator has handed back to
// the system what it holds free (so memory freed in bulk, a parse's say, does not count as kept);
// and the most it had resident since a given moment.
#pragma once

#include <cstdio>
#include <cstring>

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

/// Starts the resident high-water mark afresh at what is resident now (after a trim). False when
/// the kernel refuses.
inline bool resetResidentPeak() {
    ::malloc_trim(0);
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs) return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

/// The resident high-water mark (VmHWM) since the last resetResidentPeak(), or since the start.
inline long long residentPeakBytes() {
    long long kibibytes = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%lld", &kibibytes) == 1) break;
        }
        std::fclose(status);
    }
    return kibibytes * 1024;
}

}  // namespace testsupport
