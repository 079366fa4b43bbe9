/*
 * Writes log lines to stdout under one mutex, so lines logged from different threads do not
 * interleave.
 */
#include "platform/ConsoleLog.h"

#include <cstdio>
#include <mutex>

namespace platform {

void logLine(const QString& line) {
    static std::mutex mutex;
    // Converted before locking, so the mutex is held only for the writes.
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
