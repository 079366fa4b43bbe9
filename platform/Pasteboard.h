// The desktop's clipboard, as the selection capture uses it: a change counter, plain text, and the
// whole contents in every format it is offered in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

/// One format of the clipboard's contents: a MIME type and the bytes in that type.
struct PasteboardItem {
    QString mimeType;
    QByteArray data;

    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

/// Everything the clipboard offers, in the order offered; empty when it holds nothing.
using PasteboardContents = QList<PasteboardItem>;

/// Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    /// A counter that grows with every change of the contents, by this program or another one.
    virtual long changeCount() const = 0;
    /// The plain text on the clipboard, or nothing when it holds no text.
    virtual std::optional<QString> string() const = 0;
    /// Every format the clipboard holds, with its data.
    virtual PasteboardContents contents() const = 0;
    /// Empties the clipboard.
    virtual void clearContents() = 0;
    /// Puts `text` on the clipboard as plain text, replacing everything.
    virtual void setString(const QString& text) = 0;
    /// Puts all of `contents` on the clipboard, replacing everything.
    virtual void setContents(const PasteboardContents& contents) = 0;
};

}  // namespace platform
