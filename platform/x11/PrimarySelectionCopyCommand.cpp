#include "platform/x11/PrimarySelectionCopyCommand.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

void PrimarySelectionCopyCommand::post() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) return;
    const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
    if (!selection || !selection->hasText()) return;
    clipboard->setText(selection->text(), QClipboard::Clipboard);
}

}  // namespace platform
