// Gets the text the user has selected in whatever program is in front, through the clipboard:
// remembers what the clipboard holds, posts the copy command, and watches the clipboard's change
// count. When a change brings plain text, that text is the selection; the clipboard is then
// emptied and everything it held before, in every format, is put back.
//
// The clipboard is checked kMaxChecks times, kPollInterval apart (each interval counted from the
// end of the check before), always against the change count taken before the copy. A copy that
// brings no plain text, or lands later, yields nothing; the clipboard is then left as it is.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {
class CopyCommand;
class Pasteboard;
}  // namespace platform

namespace assistant::SelectionReader {

inline constexpr std::chrono::milliseconds kPollInterval{20};
inline constexpr int kMaxChecks = 6;

using Completion = std::function<void(std::optional<QString>)>;

/// Starts a capture and returns at once. `completion` is called exactly once, later, on the main
/// thread's event loop, with the selected text (possibly empty) or nothing. `pasteboard` and
/// `copyCommand` must outlive the capture. Main thread only; captures are independent of each
/// other.
void getSelectedText(platform::Pasteboard& pasteboard, platform::CopyCommand& copyCommand, Completion completion);

}  // namespace assistant::SelectionReader
