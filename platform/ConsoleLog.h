// The program's log: plain lines on standard output, each flushed at once.
#pragma once

#include <QString>

namespace platform {

/// Writes `line` and a line feed to standard output and flushes. Safe to call from any thread.
void logLine(const QString& line);

}  // namespace platform
