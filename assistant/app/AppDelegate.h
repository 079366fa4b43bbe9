// The application's long-lived parts and its start: the tray icon with its menu, the global hot
// key, the floating panel manager and the settings window. Each hot-key press is carried through the
// selection capture to a new panel beside the pointer.
//
// Start-up (applicationDidFinishLaunching), in this order: the application keeps running without
// windows; the tray icon and its menu; the hot key (which logs its outcome); the check that the
// window system lets the program work (which logs only a refusal). Nothing else runs at start: the
// settings are loaded by their first reader. Main thread only.
#pragma once

#include "assistant/ui/panel/FloatingPanelManager.h"

#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace assistant {
class GlobalHotkeyManager;
}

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

/// What the application's windows are made with.
struct AppServices {
    ui::PanelServices panels;
    /// A new settings window with a fresh settings view.
    std::function<std::unique_ptr<ui::SettingsWindow>()> makeSettingsWindow;
};

/// The window system as the application uses it. Everything must outlive the delegate.
struct AppPlatform {
    platform::HotkeyService& hotkeys;
    platform::Pasteboard& pasteboard;
    platform::CopyCommand& copyCommand;
    platform::GlobalClickMonitor& clicks;
    platform::ScreenService& screens;
    platform::AccessibilityCheck& accessibility;
};

class AppDelegate : public QObject {
    Q_OBJECT

public:
    static constexpr char kSettingsTitle[] = "设置...";
    static constexpr char kQuitTitle[] = "退出 zarvo";

    /// An empty panel manager; no tray icon, hot key or settings window yet.
    AppDelegate(AppPlatform platform, AppServices services, QObject* parent = nullptr);
    /// Gives up the hot key.
    ~AppDelegate() override;

    /// The start-up sequence above.
    void applicationDidFinishLaunching();

    /// Brings the settings window forward, making a new one (with a fresh settings view) unless
    /// one is on screen.
    void openSettings();
    /// Ends the application's event loop.
    void quitApp();

    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QMenu* statusMenu() const { return statusMenu_.get(); }
    assistant::GlobalHotkeyManager* hotkeyManager() const { return hotkeyManager_.get(); }
    ui::FloatingPanelManager& floatingPanels() { return floatingPanels_; }
    ui::SettingsWindow* settingsWindow() const { return settingsWindow_.get(); }

private:
    void setupStatusBar();
    void setupHotkey();
    void checkAccessibilityPermission();
    void handleHotkeyTriggered();

    AppPlatform platform_;
    std::function<std::unique_ptr<ui::SettingsWindow>()> makeSettingsWindow_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> statusMenu_;
    std::shared_ptr<assistant::GlobalHotkeyManager> hotkeyManager_;
    ui::FloatingPanelManager floatingPanels_;
    std::unique_ptr<ui::SettingsWindow> settingsWindow_;
};

}  // namespace app
