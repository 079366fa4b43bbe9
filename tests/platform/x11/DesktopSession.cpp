#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

#include "DesktopSession.h"

#include <X11/Xatom.h>

namespace platform::testing {

namespace {

/// Runs `check` on a connection of its own until it holds or five seconds have passed.
template <typename Check>
bool waitFor(Check check) {
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (check()) return true;
        QTest::qWait(20);
    }
    return check();
}

struct Connection {
    Display* display = XOpenDisplay(nullptr);
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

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
    if (windowManagerRuns()) return;  // someone else's desktop: leave it alone
    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{"--sm-disable"};
    if (!openboxConfig.isEmpty()) arguments << "--config-file" << openboxConfig;
    windowManager_->start("openbox", arguments);
    if (!windowManager_->waitForStarted(5000)) {
        windowManager_.reset();
        return;
    }
    windowManagerRunning_ = waitFor([] { return windowManagerRuns(); });
    // A moment for the manager to take its key bindings before the test grabs keys of its own.
    QTest::qWait(200);
}

DesktopSession::~DesktopSession() {
    stopCompositor();
    endProcess(windowManager_);
    waitFor([] { return !windowManagerRuns(); });
}

bool DesktopSession::startCompositor() {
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

bool DesktopSession::compositorRuns() {
    Connection connection;
    if (!connection.display) return false;
    const Atom selection = XInternAtom(connection.display, "_NET_WM_CM_S0", False);
    return XGetSelectionOwner(connection.display, selection) != None;
}

bool DesktopSession::windowManagerRuns() {
    Connection connection;
    if (!connection.display) return false;
    Display* display = connection.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success) {
        return false;
    }
    const bool announced = type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return announced;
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
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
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
