/*
 * Starts and stops the X11 desktop pieces that window-manager tests need and answers questions
 * about windows on short-lived Xlib connections. Whether a window manager or compositor is up is
 * judged by who owns its selection, polled through waitFor, not by the process having started. The
 * destructor ends only what this object started, in order: tray thread, tray connection,
 * compositor, window manager. The tray keeps its own connection in trayDisplay_, which the
 * serveTray thread uses until trayStopping_ tells it to stop; methods on the test's thread open
 * their own connection instead.
 */
#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

#include "DesktopSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

namespace platform::testing {

namespace {

/// Runs `check` on a connection of its own until it holds or five seconds have passed.
template <typename Check>
bool waitFor(Check check) {
    // Five seconds in steps of 20 ms, with Qt events processed meanwhile so objects in the test
    // process can react.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (check()) return true;
        QTest::qWait(20);
    }
    // One last check after the deadline, so a state reached during the final wait still counts.
    return check();
}

struct Connection {
    // Opened on $DISPLAY; it stays null when no X server can be reached, which callers check
    // before using it.
    Display* display = XOpenDisplay(nullptr);
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

// Asks the process to end, waits up to three seconds, then kills it and waits again; resetting the
// pointer afterwards is what later null checks rely on to know nothing is left to end.
void endProcess(std::unique_ptr<QProcess>& process) {
    if (!process) return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
    process.reset();
}

}  // namespace

DesktopSession::DesktopSession(const QString& openboxConfig) {
    // When another manager already owns WM_S0, nothing is started, windowManager_ stays null and
    // isRunning reports false.
    if (windowManagerRuns()) return;  // someone else's desktop: leave it alone
    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{"--sm-disable"};
    if (!openboxConfig.isEmpty()) arguments << "--config-file" << openboxConfig;
    windowManager_->start("openbox", arguments);
    // On a failed start the pointer is reset, so the destructor does not try to end or wait for a
    // process that never ran.
    if (!windowManager_->waitForStarted(5000)) {
        windowManager_.reset();
        return;
    }
    // Running means owning WM_S0, which can come some time after the process has started.
    windowManagerRunning_ = waitFor([] { return windowManagerRuns(); });
    // A moment for the manager to take its key bindings before the test grabs keys of its own.
    QTest::qWait(200);
}

DesktopSession::~DesktopSession() {
    // The tray thread is joined before its connection is closed, since the thread reads events
    // from that connection until it stops.
    if (tray_.joinable()) {
        trayStopping_ = true;
        tray_.join();
    }
    if (trayDisplay_) XCloseDisplay(trayDisplay_);
    stopCompositor();
    if (windowManager_) {
        endProcess(windowManager_);
        // Waiting until WM_S0 is free keeps the next DesktopSession from finding it still owned
        // and starting no window manager of its own.
        waitFor([] { return !windowManagerRuns(); });
    }
}

bool DesktopSession::startCompositor() {
    // A compositor already running counts as success; compositor_ then stays null, so
    // stopCompositor leaves that one alone.
    if (compositorRuns()) return true;
    compositor_ = std::make_unique<QProcess>();
    compositor_->start("xcompmgr", {});
    if (!compositor_->waitForStarted(5000)) {
        compositor_.reset();
        return false;
    }
    return waitFor([] { return compositorRuns(); });
}

void DesktopSession::stopCompositor() {
    if (!compositor_) return;
    endProcess(compositor_);
    waitFor([] { return !compositorRuns(); });
}

bool DesktopSession::startSystemTray() {
    // This connection stays open for the life of the object: closing it would destroy the tray
    // window and with it the tray selection.
    trayDisplay_ = XOpenDisplay(nullptr);
    if (!trayDisplay_) return false;
    Display* display = trayDisplay_;
    const int screen = DefaultScreen(display);
    // A 200 by 32 pixel strip at the top right corner of the default screen.
    trayWindow_ = XCreateSimpleWindow(display, RootWindow(display, screen), DisplayWidth(display, screen) - 200, 0, 200,
                                      32, 0, 0, WhitePixel(display, screen));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // a panel of the desktop, not a window to manage
    XChangeWindowAttributes(display, trayWindow_, CWOverrideRedirect, &attributes);
    XMapRaised(display, trayWindow_);
    const long orientation = 0;  // horizontal
    XChangeProperty(display, trayWindow_, XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&orientation), 1);

    // One selection per screen; on screen 0 the name is _NET_SYSTEM_TRAY_S0.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const Atom selection = XInternAtom(display, name.constData(), False);
    XSetSelectionOwner(display, selection, trayWindow_, CurrentTime);
    // When another tray keeps the selection, no serving thread starts; trayDisplay_ is still
    // closed by the destructor.
    if (XGetSelectionOwner(display, selection) != trayWindow_) return false;

    // Tells the clients that wait for a tray that there is one now.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = RootWindow(display, screen);
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(trayWindow_);
    XSendEvent(display, RootWindow(display, screen), False, StructureNotifyMask, &manager);
    // All requests are flushed before the thread takes over the connection, so the selection and
    // the MANAGER notice are out before any dock request is handled.
    XSync(display, False);
    tray_ = std::thread([this] { serveTray(); });
    return true;
}

QList<unsigned long> DesktopSession::trayIcons() const {
    QList<unsigned long> icons;
    // Zero until startSystemTray has created the tray window, so no query is made before then.
    if (!trayWindow_) return icons;
    // A fresh connection, because trayDisplay_ is in use by the serving thread.
    Connection connection;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection.display, trayWindow_, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) icons << children[i];
        if (children) XFree(children);
    }
    return icons;
}

// Drains pending events, then polls the connection for at most 20 ms, so trayStopping_ is seen
// within about 20 ms even when no client speaks.
void DesktopSession::serveTray() {
    Display* display = trayDisplay_;
    const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom xembed = XInternAtom(display, "_XEMBED", False);
    int docked = 0;
    while (!trayStopping_) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != opcode) continue;
            if (event.xclient.data.l[1] != 0) continue;  // only SYSTEM_TRAY_REQUEST_DOCK
            const auto icon = static_cast<Window>(event.xclient.data.l[2]);
            // Icons are placed side by side in docking order: the third icon, with docked at 2,
            // goes to x 4 + 28 * 2 = 60, leaving 4 pixels between 24-pixel icons.
            XReparentWindow(display, icon, trayWindow_, 4 + 28 * docked++, 4);
            XResizeWindow(display, icon, 24, 24);
            XMapRaised(display, icon);
            XEvent embedded{};
            embedded.xclient.type = ClientMessage;
            embedded.xclient.window = icon;
            embedded.xclient.message_type = xembed;
            embedded.xclient.format = 32;
            embedded.xclient.data.l[0] = CurrentTime;
            embedded.xclient.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
            // data.l[3] carries the embedder window, the tray window here.
            embedded.xclient.data.l[3] = static_cast<long>(trayWindow_);
            XSendEvent(display, icon, False, NoEventMask, &embedded);
            // Flushed at once, so a test polling trayIcons from another connection sees the
            // reparenting without waiting for the next event.
            XSync(display, False);
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 20);
    }
}

bool DesktopSession::compositorRuns() {
    Connection connection;
    if (!connection.display) return false;
    const Atom selection = XInternAtom(connection.display, "_NET_WM_CM_S0", False);
    // Only screen 0's compositing selection is checked.
    return XGetSelectionOwner(connection.display, selection) != None;
}

bool DesktopSession::windowManagerRuns() {
    // The window manager of screen 0 owns the WM_S0 selection while it runs (a property on the
    // root window may outlive it).
    Connection connection;
    if (!connection.display) return false;
    return XGetSelectionOwner(connection.display, XInternAtom(connection.display, "WM_S0", False)) != None;
}

void DesktopSession::requestClose(unsigned long window) {
    Connection connection;
    Display* display = connection.display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar
    // Sent to the root with the substructure masks, which is where a window manager listens for
    // such requests.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

QStringList DesktopSession::netWmState(unsigned long window) {
    Connection connection;
    Display* display = connection.display;
    QStringList names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 atoms without deleting the property; a window without _NET_WM_STATE yields
    // an empty list.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, atoms[i]);
            names << QString::fromLatin1(name);
            XFree(name);
        }
        XFree(data);
    }
    return names;
}

// Climbs parent by parent until the parent is the root: a window reparented into a manager's frame
// yields that frame, while a window that is already top-level, or whose query fails, yields
// itself.
unsigned long DesktopSession::frameOf(unsigned long window) {
    Connection connection;
    Display* display = connection.display;
    Window current = window;
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == root || parent == 0) return current;
        current = parent;
    }
}

}  // namespace platform::testing
