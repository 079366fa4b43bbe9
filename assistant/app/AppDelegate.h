// The application's long-lived parts and its start: the tray icon with its menu, the global hot
// key, the floating panel manager and the settings window. Each hot-key press is carried through the
// selection capture to a new panel beside the pointer.
//
// Start-up (applicationDidFinishLaunching), in this order: the application keeps running without
// windows; the tray icon and its menu; the hot key (which logs its outcome and, when it cannot be
// had, tells the user once through the tray); the check that the window system lets the program
// work (which logs only a refusal); and, on a desktop without a tray to show the icon in, a line on
// the log and the settings window, once, so that the user sees the program, can enter the key and
// can quit (the icon comes when a tray does). Nothing else runs at start: the settings are loaded
// by their first reader. Main thread only.
#pragma once

#include "assistant/system/GlobalHotkeyManager.h"
#include "assistant/ui/panel/FloatingPanelManager.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace platform {
class AccessibilityCheck;
class CopyCommand;
class GlobalClickMonitor;
class HotkeyService;
class Pasteboard;
class ScreenService;
}  // namespace platform

namespace ui {
class SettingsWindow;
}

namespace app {

class ApplicationShortcuts;

/// What the application's windows are made with.
struct AppServices {
    ui::PanelServices panels;
    /// A new settings window with a fresh settings view.
    std::function<std::unique_ptr<ui::SettingsWindow>()> makeSettingsWindow;
    /// Saves at once what waits to be saved (a key typed a moment ago) and calls `saved` when
    /// nothing waits any more, at once if nothing did.
    std::function<void(std::function<void()> saved)> saveNow;
};

/// The window system as the application uses it. Everything must outlive the delegate.
struct AppPlatform {
    platform::HotkeyService& hotkeys;
    platform::Pasteboard& pasteboard;
    platform::CopyCommand& copyCommand;
    platform::GlobalClickMonitor& clicks;
    platform::ScreenService& screens;
    platform::AccessibilityCheck& accessibility;
    /// Whether a tray shows status icons now.
    std::function<bool()> systemTrayAvailable;
};

class AppDelegate : public QObject {
    Q_OBJECT

public:
    static constexpr char kSettingsTitle[] = "设置...";
    static constexpr char kQuitTitle[] = "退出 zarvo";
    /// The tray icon's tool tip and accessible name.
    static constexpr char kStatusItemName[] = "zarvo";
    /// How long a tray message stays, in milliseconds.
    static constexpr int kNoticeDuration = 15000;
    /// The log line of a start without a tray.
    static constexpr char kNoSystemTrayLine[] =
        "[zarvo] No system tray: the settings window opens instead; Ctrl+Q quits, and the icon appears once a "
        "tray does";
    /// How long quitting waits at most for what is being saved.
    static constexpr std::chrono::milliseconds kQuitSaveWait{2000};

    /// What the tray tells the user when the hot key cannot be had: the key and the cause.
    static QString hotkeyFailureNotice(const assistant::GlobalHotkeyManager::Failure& failure);

    /// An empty panel manager; no tray icon, hot key or settings window yet.
    AppDelegate(AppPlatform platform, AppServices services, QObject* parent = nullptr);
    /// Gives up the hot key.
    ~AppDelegate() override;

    /// The start-up sequence above.
    void applicationDidFinishLaunching();

    /// Brings the settings window forward, making a new one (with a fresh settings view) unless
    /// one is on screen.
    void openSettings();
    /// Ends the program, whatever windows are open: every panel closes its own way (its request
    /// stops), the settings window closes, the tray icon goes, and once what was waiting to be
    /// saved is saved (kQuitSaveWait at most) the event loop ends with status 0. Once only; hot-key
    /// presses from then on open nothing.
    void quitApp();

signals:
    /// The user is told `message` through the tray: at once, or as soon as a tray is there.
    void userNotified(const QString& message);

private:
    void setupStatusBar();
    void setupHotkey();
    void checkAccessibilityPermission();
    void openSettingsWithoutTray();
    void handleHotkeyTriggered();
    void showPendingNotice();
    void endEventLoop();

    AppPlatform platform_;
    std::function<std::unique_ptr<ui::SettingsWindow>()> makeSettingsWindow_;
    std::function<void(std::function<void()>)> saveNow_;
    bool quitting_ = false;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<ApplicationShortcuts> shortcuts_;
    std::optional<QString> pendingNotice_;
    std::shared_ptr<assistant::GlobalHotkeyManager> hotkeyManager_;
    ui::FloatingPanelManager floatingPanels_;
    std::unique_ptr<ui::SettingsWindow> settingsWindow_;
};

}  // namespace app
