// Reads the PRIMARY selection as text, as any other program would: on a connection of its own, by
// asking the owner to convert it and waiting for the answer, in one piece or in increments (INCR)
// for large selections. Blocks its caller: meant for a thread of its own, never the main thread.
// Internal to the X11 layer.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>

namespace platform::x11 {

struct PrimarySelectionText {
    enum class Outcome {
        text,            ///< `text` holds the selection (possibly empty)
        none,            ///< no owner, no display, or the owner offers no text
        noAnswer,        ///< the owner did not answer before the deadline
        brokenTransfer,  ///< an incremental transfer stopped before its end
        stopped,         ///< the caller asked to stop
    };

    Outcome outcome = Outcome::none;
    QString text;
};

/// Reads PRIMARY as UTF8_STRING, else as STRING (Latin-1), from the display in $DISPLAY. Gives up
/// at `deadline`, and soon after `stop` becomes true.
PrimarySelectionText readPrimarySelectionText(std::chrono::steady_clock::time_point deadline,
                                              const std::atomic<bool>& stop);

}  // namespace platform::x11
