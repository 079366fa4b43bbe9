#include "assistant/app/AppDelegate.h"

#include "assistant/app/StatusIcon.h"
#include "assistant/system/AccessibilityPermission.h"
#include "assistant/system/GlobalHotkeyManager.h"
#include "assistant/system/SelectionReader.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "platform/ScreenService.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace app {

AppDelegate::AppDelegate(AppPlatform platform, AppServices services, QObject* parent)
    : QObject(parent),
      platform_(platform),
      makeSettingsWindow_(std::move(services.makeSettingsWindow)),
      floatingPanels_(std::move(services.panels), platform.screens, platform.clicks) {}

AppDelegate::~AppDelegate() {
    if (hotkeyManager_ && assistant::GlobalHotkeyManager::activeInstance() == hotkeyManager_) {
        assistant::GlobalHotkeyManager::releaseActiveInstance();
    }
    hotkeyManager_.reset();
}

void AppDelegate::applicationDidFinishLaunching() {
    // The application lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    setupStatusBar();
    setupHotkey();
    checkAccessibilityPermission();
}

void AppDelegate::setupStatusBar() {
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    statusItem_->setIcon(boltIcon());

    statusMenu_ = std::make_unique<QMenu>();
    QAction* settings = statusMenu_->addAction(QString::fromUtf8(kSettingsTitle));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &AppDelegate::openSettings);
    statusMenu_->addSeparator();
    QAction* quit = statusMenu_->addAction(QString::fromUtf8(kQuitTitle));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &AppDelegate::quitApp);
    statusItem_->setContextMenu(statusMenu_.get());

    // A click on the icon opens the menu too, as the other mouse button does.
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) statusMenu_->popup(QCursor::pos());
    });
    statusItem_->show();
}

void AppDelegate::setupHotkey() {
    QPointer<AppDelegate> self(this);
    hotkeyManager_ = assistant::GlobalHotkeyManager::create(platform_.hotkeys, [self] {
        if (self) self->handleHotkeyTriggered();
    });
    hotkeyManager_->start();
}

void AppDelegate::checkAccessibilityPermission() { assistant::checkAccessibilityPermission(platform_.accessibility); }

void AppDelegate::handleHotkeyTriggered() {
    QPointer<AppDelegate> self(this);
    assistant::SelectionReader::getSelectedText(
        platform_.pasteboard, platform_.copyCommand, [self](std::optional<QString> text) {
            if (!self || !text || text->isEmpty()) return;
            // Once the capture has returned: the panel opens where the pointer is then (a delegate
            // gone by then takes the call with it).
            AppDelegate* delegate = self;
            QMetaObject::invokeMethod(
                delegate,
                [delegate, text = *text] {
                    delegate->floatingPanels_.show(delegate->platform_.screens.pointerLocation(), text);
                },
                Qt::QueuedConnection);
        });
}

void AppDelegate::openSettings() {
    if (!settingsWindow_ || !settingsWindow_->isVisible()) {
        std::unique_ptr<ui::SettingsWindow> window = makeSettingsWindow_();
        window->centerOnScreen();
        settingsWindow_ = std::move(window);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void AppDelegate::quitApp() { QCoreApplication::quit(); }

}  // namespace app
