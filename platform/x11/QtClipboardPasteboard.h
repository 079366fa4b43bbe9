// The desktop clipboard (on X11 the CLIPBOARD selection) through Qt's clipboard. The change count
// grows whenever Qt reports a change of the clipboard, by any program, and on every change made
// through this object.
#pragma once

#include "platform/Pasteboard.h"

#include <QMetaObject>

#include <memory>

namespace platform {

namespace x11 {
class QtSelectionClock;
}

class QtClipboardPasteboard final : public Pasteboard {
public:
    /// Needs a Qt GUI application, which must outlive the object.
    QtClipboardPasteboard();
    ~QtClipboardPasteboard() override;

    QtClipboardPasteboard(const QtClipboardPasteboard&) = delete;
    QtClipboardPasteboard& operator=(const QtClipboardPasteboard&) = delete;

    long changeCount() const override { return changeCount_; }
    std::optional<QString> string() const override;
    /// Every format the owner offers, except Qt's own image alias (the image is kept in the
    /// image formats the owner offers).
    PasteboardContents contents() const override;
    void clearContents() override;
    void setString(const QString& text) override;
    void setContents(const PasteboardContents& contents) override;

private:
    std::unique_ptr<x11::QtSelectionClock> clock_;
    long changeCount_ = 0;
    QMetaObject::Connection changed_;
};

}  // namespace platform
