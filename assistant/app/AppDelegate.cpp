#include "assistant/app/AppDelegate.h"

#include "assistant/app/ApplicationShortcuts.h"
#include "assistant/app/StatusIcon.h"
#include "assistant/system/AccessibilityPermission.h"
#include "assistant/system/GlobalHotkeyManager.h"
#include "assistant/system/SelectionReader.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "platform/ConsoleLog.h"
#include "platform/ScreenService.h"
#include "platform/x11/X11WindowHints.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace app {

AppDelegate::AppDelegate(AppPlatform platform, AppServices services, QObject* parent)
    : QObject(parent),
      platform_(platform),
      makeSettingsWindow_(std::move(services.makeSettingsWindow)),
      saveNow_(std::move(services.saveNow)),
      floatingPanels_(std::move(services.panels), platform.screens, platform.clicks, this) {
    floatingPanels_.setObjectName(QStringLiteral("floatingPanels"));
}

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
    openSettingsWithoutTray();
}

void AppDelegate::setupStatusBar() {
    statusItem_ = std::make_unique<QSystemTrayIcon>(this);
    statusItem_->setObjectName(QStringLiteral("statusItem"));
    statusItem_->setIcon(boltIcon());
    statusItem_->setToolTip(QString::fromLatin1(kStatusItemName));

    statusMenu_ = std::make_unique<QMenu>();
    QAction* settings = statusMenu_->addAction(QString::fromUtf8(kSettingsTitle));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &AppDelegate::openSettings);
    statusMenu_->addSeparator();
    QAction* quit = statusMenu_->addAction(QString::fromUtf8(kQuitTitle));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Once the key or the click that chose it is handled: quitting closes the panel it may have
    // gone to.
    connect(quit, &QAction::triggered, this, &AppDelegate::quitApp, Qt::QueuedConnection);
    statusItem_->setContextMenu(statusMenu_.get());
    // The key equivalents work wherever the application has the keyboard, the open menu included.
    shortcuts_ = std::make_unique<ApplicationShortcuts>();
    shortcuts_->add(settings);
    shortcuts_->add(quit);

    // A click on the icon opens the menu too, as the other mouse button does.
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) statusMenu_->popup(QCursor::pos());
    });
    statusItem_->show();
    nameTrayIcon(statusItem_.get(), QString::fromLatin1(kStatusItemName));
}

QString AppDelegate::hotkeyFailureNotice(const assistant::GlobalHotkeyManager::Failure& failure) {
    const QString key = failure.keyName;
    switch (failure.cause) {
        case platform::HotkeyFailure::takenByAnotherProgram:
            return QString::fromUtf8(
                       "全局快捷键 %1 已被其他程序占用，zarvo 无法使用它。请在占用它的程序中释放 %1，然后重新启动 zarvo。")
                .arg(key);
        case platform::HotkeyFailure::noWindowSystem:
            return QString::fromUtf8("无法连接到窗口系统，全局快捷键 %1 不可用。").arg(key);
        case platform::HotkeyFailure::unknownKey:
            return QString::fromUtf8("这个键盘上没有全局快捷键 %1 的按键。").arg(key);
        case platform::HotkeyFailure::other: break;
    }
    return QString::fromUtf8("窗口系统拒绝了全局快捷键 %1（错误 %2），它在 zarvo 中不可用。")
        .arg(key)
        .arg(failure.status);
}

void AppDelegate::setupHotkey() {
    QPointer<AppDelegate> self(this);
    hotkeyManager_ = assistant::GlobalHotkeyManager::create(platform_.hotkeys, [self] {
        if (self) self->handleHotkeyTriggered();
    });
    hotkeyManager_->start();
    // Told once, where the user sees the application: the key works nowhere else. A desktop that
    // starts the program before its tray gets the message once the tray is there.
    if (const auto& failure = hotkeyManager_->failure()) {
        pendingNotice_ = hotkeyFailureNotice(*failure);
        emit userNotified(*pendingNotice_);
        platform::x11::watchSystemTray(statusItem_.get(), [this] { showPendingNotice(); });
        showPendingNotice();
    }
}

void AppDelegate::showPendingNotice() {
    if (!pendingNotice_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    statusItem_->showMessage(QString::fromLatin1(kStatusItemName), *pendingNotice_, QSystemTrayIcon::Warning,
                             kNoticeDuration);
    pendingNotice_.reset();
}

void AppDelegate::checkAccessibilityPermission() { assistant::checkAccessibilityPermission(platform_.accessibility); }

void AppDelegate::openSettingsWithoutTray() {
    // Without a tray nothing of the program would show: no icon, no window, no message.
    if (!platform_.systemTrayAvailable || platform_.systemTrayAvailable()) return;
    platform::logLine(QString::fromLatin1(kNoSystemTrayLine));
    openSettings();
}

void AppDelegate::handleHotkeyTriggered() {
    if (quitting_) return;
    QPointer<AppDelegate> self(this);
    assistant::SelectionReader::getSelectedText(
        platform_.pasteboard, platform_.copyCommand, [self](std::optional<QString> text) {
            if (!self || self->quitting_ || !text || text->isEmpty()) return;
            // Once the capture has returned: the panel opens where the pointer is then (a delegate
            // gone by then takes the call with it).
            AppDelegate* delegate = self;
            QMetaObject::invokeMethod(
                delegate,
                [delegate, text = *text] {
                    if (delegate->quitting_) return;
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

void AppDelegate::quitApp() {
    if (quitting_) return;
    quitting_ = true;
    // Not QCoreApplication::quit(), which first asks every window to close and gives up when one
    // refuses, as panels do: each closes its own way here.
    floatingPanels_.closeAll();
    if (settingsWindow_) settingsWindow_->close();  // a key typed there is saved
    if (statusItem_) statusItem_->hide();
    // Precise: a coarse timer of two seconds may end the wait a tenth of it early.
    QTimer::singleShot(kQuitSaveWait, Qt::PreciseTimer, this, &AppDelegate::endEventLoop);
    if (!saveNow_) return endEventLoop();
    QPointer<AppDelegate> self(this);
    saveNow_([self] {
        if (self) self->endEventLoop();
    });
}

void AppDelegate::endEventLoop() { QCoreApplication::exit(0); }

}  // namespace app
