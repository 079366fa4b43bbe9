/*
 * Wraps Qt's clipboard in CLIPBOARD mode as a Pasteboard. Each write first advances the selection
 * clock so the server accepts Qt's claim, and then bumps the change count. The changed signal
 * stays connected for the object's life and bumps the count for changes Qt reports.
 */
#include "platform/x11/QtClipboardPasteboard.h"

#include "platform/x11/QtSelectionClock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

namespace {

// Qt offers every image under this name as well, as a QImage rather than bytes.
constexpr QLatin1StringView kQtImageFormat("application/x-qt-image");

QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

}  // namespace

QtClipboardPasteboard::QtClipboardPasteboard() : clock_(std::make_unique<x11::QtSelectionClock>()) {
    // The connection is kept so the destructor can drop it, because the lambda captures this and
    // must not outlive the object.
    changed_ = QObject::connect(&clipboard(), &QClipboard::changed, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) ++changeCount_;
    });
}

QtClipboardPasteboard::~QtClipboardPasteboard() { QObject::disconnect(changed_); }

std::optional<QString> QtClipboardPasteboard::string() const {
    const QMimeData* mime = clipboard().mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasText()) return std::nullopt;
    return mime->text();
}

PasteboardContents QtClipboardPasteboard::contents() const {
    PasteboardContents contents;
    const QMimeData* mime = clipboard().mimeData(QClipboard::Clipboard);
    if (!mime) return contents;
    for (const QString& format : mime->formats()) {
        // Matching is by prefix, so any format name that begins with the alias is left out.
        if (format.startsWith(kQtImageFormat)) continue;
        contents.append({format, mime->data(format)});
    }
    return contents;
}

void QtClipboardPasteboard::clearContents() {
    // The clock is advanced before the claim, because the claim is stamped with Qt's time as it
    // stands when the claim is made.
    clock_->advance();
    clipboard().clear(QClipboard::Clipboard);
    ++changeCount_;
}

void QtClipboardPasteboard::setString(const QString& text) {
    clock_->advance();
    clipboard().setText(text, QClipboard::Clipboard);
    ++changeCount_;
}

void QtClipboardPasteboard::setContents(const PasteboardContents& contents) {
    // The clipboard takes ownership of this object in setMimeData.
    auto* mime = new QMimeData;
    for (const PasteboardItem& item : contents) mime->setData(item.mimeType, item.data);
    clock_->advance();
    clipboard().setMimeData(mime, QClipboard::Clipboard);
    ++changeCount_;
}

}  // namespace platform
