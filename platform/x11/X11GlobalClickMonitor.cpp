/*
 * Watches mouse presses anywhere on the display. State owns an Xlib connection whose events go to
 * handleEvent. The first addMonitor switches on the root window's raw press selection, and
 * removing the last monitor switches it off. Each left, middle or right press that is not over an
 * application window calls each monitor whose buttons include it, in the order the monitors were
 * added.
 */
#include "platform/x11/X11GlobalClickMonitor.h"

#include <QGuiApplication>
#include <QList>
#include <QSet>
#include <QWindow>

#include "platform/x11/XlibConnection.h"

#include <X11/extensions/XInput2.h>

#include <algorithm>

namespace platform {

namespace {

using x11::XErrorTrap;
using x11::XlibConnection;

// Only the three main buttons map, so any other press yields NoButton and handleEvent drops it.
Qt::MouseButton buttonOf(int detail) {
    switch (detail) {
        case Button1: return Qt::LeftButton;
        case Button2: return Qt::MiddleButton;
        case Button3: return Qt::RightButton;
        default: return Qt::NoButton;  // the wheel (4 to 7) and extra buttons
    }
}

/// The X windows of the application's Qt windows that exist on the server.
QSet<Window> applicationWindows() {
    QSet<Window> windows;
    for (QWindow* window : QGuiApplication::allWindows()) {
        // Windows without a native handle are skipped, because calling winId on them would create
        // one.
        if (window->handle()) windows.insert(static_cast<Window>(window->winId()));
    }
    return windows;
}

}  // namespace

struct X11GlobalClickMonitor::State {
    struct Monitor {
        Token token = 0;
        Qt::MouseButtons buttons;
        std::function<void()> handler;
    };

    // Without a connection or XInput 2.2, hasRawEvents stays false and addMonitor refuses every
    // monitor.
    State() : connection([this](XEvent& event) { handleEvent(event); }) {
        if (!connection.isOpen()) return;
        int event = 0, error = 0;
        if (!XQueryExtension(connection.display(), "XInputExtension", &xinputOpcode, &event, &error)) return;
        int major = 2, minor = 2;
        hasRawEvents = XIQueryVersion(connection.display(), &major, &minor) == Success &&
                       (major > 2 || (major == 2 && minor >= 2));
    }

    void selectRawButtonPresses(bool on) {
        // The mask is sized for every XI event and starts all zero, so switching off selects an
        // empty mask and raw presses stop.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (on) XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
        XISelectEvents(connection.display(), connection.rootWindow(), &mask, 1);
        // Once the server has the selection, every later press is reported.
        XSync(connection.display(), False);
    }

    void handleEvent(XEvent& event) {
        // Raw events arrive as generic events of the XInput extension, and their cookie data must
        // be fetched and then freed.
        if (event.type != GenericEvent || event.xcookie.extension != xinputOpcode) return;
        if (!XGetEventData(connection.display(), &event.xcookie)) return;
        Qt::MouseButton button = Qt::NoButton;
        if (event.xcookie.evtype == XI_RawButtonPress) {
            button = buttonOf(static_cast<const XIRawEvent*>(event.xcookie.data)->detail);
        }
        XFreeEventData(connection.display(), &event.xcookie);
        // The pointer is checked here, as the event is read, rather than where it was at the
        // moment of the press.
        if (button == Qt::NoButton || isOverApplicationWindow()) return;

        // Tokens are collected first, so the set of matching monitors is fixed before any handler
        // runs.
        QList<Token> watching;
        for (const Monitor& monitor : monitors) {
            if (monitor.buttons.testFlag(button)) watching.append(monitor.token);
        }
        // A handler may remove monitors, its own included; removed ones are not called.
        for (Token token : watching) {
            auto found = std::find_if(monitors.cbegin(), monitors.cend(),
                                      [token](const Monitor& m) { return m.token == token; });
            if (found == monitors.cend()) continue;
            // The handler is copied before the call, since calling it may remove its monitor and
            // destroy the stored copy.
            auto handler = found->handler;
            handler();
        }
    }

    /// Walks down from the root through the windows under the pointer; true when one of them is
    /// one of ours (with a window manager, our top-level window sits inside its frame).
    bool isOverApplicationWindow() {
        const QSet<Window> ours = applicationWindows();
        if (ours.isEmpty()) return false;
        Display* display = connection.display();
        XErrorTrap trap(display);  // a window may vanish while we walk
        Window current = connection.rootWindow();
        // The walk stops after 64 levels, at a window where the pointer has no child, or when a
        // query fails.
        for (int depth = 0; depth < 64 && current != None; ++depth) {
            if (ours.contains(current)) return true;
            Window root = None, child = None;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned mask = 0;
            if (!XQueryPointer(display, current, &root, &child, &rootX, &rootY, &x, &y, &mask)) return false;
            current = child;
        }
        return false;
    }

    XlibConnection connection;
    int xinputOpcode = -1;
    bool hasRawEvents = false;
    QList<Monitor> monitors;
    Token nextToken = 1;
};

X11GlobalClickMonitor::X11GlobalClickMonitor() : state_(std::make_unique<State>()) {}

X11GlobalClickMonitor::~X11GlobalClickMonitor() = default;

std::optional<GlobalClickMonitor::Token> X11GlobalClickMonitor::addMonitor(Qt::MouseButtons buttons,
                                                                           std::function<void()> handler) {
    if (!state_->hasRawEvents) return std::nullopt;
    // Only the first monitor switches raw presses on, and later ones reuse the selection.
    if (state_->monitors.isEmpty()) state_->selectRawButtonPresses(true);
    const Token token = state_->nextToken++;
    state_->monitors.append({token, buttons, std::move(handler)});
    return token;
}

void X11GlobalClickMonitor::removeMonitor(Token token) {
    const bool removed = state_->monitors.removeIf([token](const State::Monitor& m) { return m.token == token; }) > 0;
    // An unknown token changes nothing, and removing the last monitor switches raw presses off.
    if (removed && state_->monitors.isEmpty()) state_->selectRawButtonPresses(false);
}

}  // namespace platform
