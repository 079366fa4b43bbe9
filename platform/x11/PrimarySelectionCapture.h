// The copy command and the clipboard of the selection capture on X11.
//
// Whatever text the user has selected is already the PRIMARY selection: "copying" it means reading
// it, which this object does on a thread and a connection of its own, so that an owner that is slow,
// hung, huge or dies mid-transfer never holds up the main thread. What it reads lands in a clipboard
// of its own, in this process, which the capture watches; the desktop's clipboard is never touched.
// A read gives up after kReadTimeout and then counts as no selection, with one line in the log.
#pragma once

#include "platform/CopyCommand.h"
#include "platform/Pasteboard.h"

#include <chrono>
#include <memory>

namespace platform {

class PrimarySelectionCapture final : public CopyCommand, public Pasteboard {
public:
    static constexpr std::chrono::milliseconds kReadTimeout{900};
    static constexpr char kTextType[] = "text/plain;charset=utf-8";

    PrimarySelectionCapture();
    /// Stops the reads still running and waits for their threads (a few tens of milliseconds).
    ~PrimarySelectionCapture() override;

    PrimarySelectionCapture(const PrimarySelectionCapture&) = delete;
    PrimarySelectionCapture& operator=(const PrimarySelectionCapture&) = delete;

    /// Starts reading PRIMARY and returns at once; a read still running is abandoned. When the
    /// selection holds text, that text becomes this clipboard's contents (the change count grows).
    void post() override;
    /// True while the last read waits for the selection's owner.
    bool isPending() const override;

    long changeCount() const override;
    std::optional<QString> string() const override;
    PasteboardContents contents() const override;
    void clearContents() override;
    void setString(const QString& text) override;
    void setContents(const PasteboardContents& contents) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
