// A real desktop around the X11 tests that depend on one: openbox as the window manager and,
// when asked, xcompmgr as the compositor and a system tray (a small XEmbed tray of the test's own,
// as the trays of desktop panels are), each started on $DISPLAY and ended again by the object.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

struct _XDisplay;  // Xlib's Display

namespace platform::testing {

class DesktopSession {
public:
    /// Starts openbox (with `openboxConfig`, an rc.xml, or else its own default configuration, which
    /// binds Super+E) and waits until it manages the screen.
    explicit DesktopSession(const QString& openboxConfig = {});
    struct WithoutWindowManager {};
    /// No window manager: a desktop of only what is started later (a compositor, a tray).
    explicit DesktopSession(WithoutWindowManager) {}
    ~DesktopSession();

    /// Whether the window manager runs and manages the screen.
    bool isRunning() const { return windowManagerRunning_; }

    /// Starts a compositor and waits until it owns the screen's compositing selection; true if so.
    bool startCompositor();
    /// Ends the compositor and waits until the selection is free again.
    void stopCompositor();

    /// Starts a system tray in the top right corner of the screen, which docks the icons that ask
    /// it; true once it owns the tray selection.
    bool startSystemTray();
    /// The icon windows the tray holds.
    QList<unsigned long> trayIcons() const;

    /// Whether a compositing manager owns the screen's selection (_NET_WM_CM_S0).
    static bool compositorRuns();
    /// Whether a window manager manages screen 0.
    static bool windowManagerRuns();

    /// Asks the window manager to close `window` as a taskbar does (_NET_CLOSE_WINDOW).
    static void requestClose(unsigned long window);
    /// The atoms of `window`'s _NET_WM_STATE, by name.
    static QStringList netWmState(unsigned long window);
    /// The top-level window (a direct child of the root, the manager's frame) holding `window`.
    static unsigned long frameOf(unsigned long window);

private:
    void serveTray();

    std::unique_ptr<QProcess> windowManager_;
    _XDisplay* trayDisplay_ = nullptr;
    unsigned long trayWindow_ = 0;
    std::thread tray_;
    std::atomic<bool> trayStopping_{false};
    std::unique_ptr<QProcess> compositor_;
    bool windowManagerRunning_ = false;
};

}  // namespace platform::testing
