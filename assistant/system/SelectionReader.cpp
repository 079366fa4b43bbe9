/*
 * Runs each capture as a chain of single-shot timers, each carrying the Capture by value, so no
 * state is shared between captures. Each poll either finishes the capture or schedules the next
 * poll.
 */
#include "assistant/system/SelectionReader.h"

#include "platform/CopyCommand.h"
#include "platform/Pasteboard.h"

#include <QTimer>

namespace assistant::SelectionReader {

namespace {

struct Capture {
    platform::Pasteboard& pasteboard;
    platform::PasteboardContents previousContents;
    long previousChangeCount = 0;
    Completion completion;
};

void schedulePoll(Capture capture, int attemptsRemaining);

void pollPasteboard(Capture capture, int attemptsRemaining) {
    platform::Pasteboard& pasteboard = capture.pasteboard;
    // Any change since the copy counts, but a change without plain text does not end the capture;
    // polling goes on.
    if (pasteboard.changeCount() != capture.previousChangeCount) {
        if (std::optional<QString> text = pasteboard.string()) {
            // The clipboard is emptied first and refilled only when something was saved, so it
            // ends up empty if it was empty before the copy.
            pasteboard.clearContents();
            if (!capture.previousContents.isEmpty()) pasteboard.setContents(capture.previousContents);
            capture.completion(std::move(text));
            return;
        }
    }
    // With kMaxChecks of 6, checks run with 6, 5, 4, 3, 2 and 1 attempts left; the check with 1
    // left is the last, and the completion then gets nothing.
    if (attemptsRemaining < 2) {
        capture.completion(std::nullopt);
        return;
    }
    schedulePoll(std::move(capture), attemptsRemaining - 1);
}

void schedulePoll(Capture capture, int attemptsRemaining) {
    QTimer::singleShot(kPollInterval, [capture = std::move(capture), attemptsRemaining]() mutable {
        pollPasteboard(std::move(capture), attemptsRemaining);
    });
}

}  // namespace

void getSelectedText(platform::Pasteboard& pasteboard, platform::CopyCommand& copyCommand, Completion completion) {
    // Every format, not just the text: a capture must not cost the user an image or rich text
    // they had copied.
    Capture capture{pasteboard, pasteboard.contents(), 0, std::move(completion)};
    capture.previousChangeCount = pasteboard.changeCount();
    copyCommand.post();
    schedulePoll(std::move(capture), kMaxChecks);
}

}  // namespace assistant::SelectionReader
