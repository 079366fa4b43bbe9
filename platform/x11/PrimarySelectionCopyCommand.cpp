/*
 * Copies the PRIMARY selection's text to the clipboard through Qt, on the calling thread.
 */
#include "platform/x11/PrimarySelectionCopyCommand.h"

#include "platform/x11/QtSelectionClock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

PrimarySelectionCopyCommand::PrimarySelectionCopyCommand() : clock_(std::make_unique<x11::QtSelectionClock>()) {}

PrimarySelectionCopyCommand::~PrimarySelectionCopyCommand() = default;

void PrimarySelectionCopyCommand::post() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms without a selection clipboard copy nothing.
    if (!clipboard->supportsSelection()) return;
    const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
    // No selection, or one without text, leaves the clipboard untouched.
    if (!selection || !selection->hasText()) return;
    const QString text = selection->text();
    clock_->advance();
    clipboard->setText(text, QClipboard::Clipboard);
}

}  // namespace platform
