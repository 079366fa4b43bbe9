// A real desktop around the X11 tests that depend on one: openbox as the window manager and,
// when asked, xcompmgr as the compositor, each started on $DISPLAY and ended again by the object.
// Qt's headers must come before this one (Xlib's macros).
#pragma once

#include <QProcess>
#include <QString>

#include <X11/Xlib.h>

#include <memory>

namespace platform::testing {

class DesktopSession {
public:
    /// Starts openbox (with `openboxConfig`, an rc.xml, or else its own default configuration, which
    /// binds Super+E) and waits until it manages the screen.
    explicit DesktopSession(const QString& openboxConfig = {});
    ~DesktopSession();

    /// Whether the window manager runs and manages the screen.
    bool isRunning() const { return windowManagerRunning_; }

    /// Starts a compositor and waits until it owns the screen's compositing selection; true if so.
    bool startCompositor();
    /// Ends the compositor and waits until the selection is free again.
    void stopCompositor();

    /// Whether a compositing manager owns the screen's selection (_NET_WM_CM_S0).
    static bool compositorRuns();
    /// Whether a window manager announces itself on the root window.
    static bool windowManagerRuns();

    /// Asks the window manager to close `window` as a taskbar does (_NET_CLOSE_WINDOW).
    static void requestClose(unsigned long window);
    /// The atoms of `window`'s _NET_WM_STATE, by name.
    static QStringList netWmState(unsigned long window);
    /// The top-level window (a direct child of the root, the manager's frame) holding `window`.
    static unsigned long frameOf(unsigned long window);

private:
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QProcess> compositor_;
    bool windowManagerRunning_ = false;
};

}  // namespace platform::testing
