#include "assistant/ui/settings/SettingsWindow.h"

#include "assistant/ui/settings/SettingsView.h"
#include "platform/x11/X11FixedSizeHint.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

SettingsWindow::SettingsWindow(SettingsView* view, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromUtf8("zarvo 设置"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    setFixedSize(SettingsView::kWidth, SettingsView::kHeight);
    centerOnScreen();
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the window is mapped, so that the window manager reads it when it takes the window.
    if (!event->spontaneous()) platform::x11::announceFixedSize(*windowHandle());
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Some window managers (openbox) offer to minimise any window, whatever its hints say: the
    // window comes back once the event loop turns.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        QTimer::singleShot(0, this, [this] {
            // Not a window closed meanwhile.
            if (isVisible() && isMinimized()) showNormal();
        });
    }
}

void SettingsWindow::centerOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace ui
