#include "assistant/ui/settings/SettingsWindow.h"

#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/account/OpenRouterAccountSectionHost.h"
#include "assistant/ui/settings/SettingsView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

namespace {

// The program's settings view over the shared settings, with the OpenRouter account as row 3 of
// its API section.
SettingsView* programView() {
    auto* view = new SettingsView;
    auto* account = new OpenRouterAccountSectionHost(assistant::SettingsManager::shared());
    view->setAccountSection(account);
    QObject::connect(view, &SettingsView::disappeared, account, &OpenRouterAccountSectionHost::cancel);
    return view;
}

}  // namespace

SettingsWindow::SettingsWindow(QWidget* parent) : SettingsWindow(programView(), parent) {}

SettingsWindow::SettingsWindow(SettingsView* view, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      view_(view) {
    setWindowTitle(QString::fromUtf8("zarvo 设置"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedSize(SettingsView::kWidth, SettingsView::kHeight);
    centerOnScreen();
}

void SettingsWindow::centerOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace ui
