// A connection of our own to the X server, whose events are read on the Qt main thread. Internal
// to the X11 layer: it brings in Xlib's headers, whose macros must stay out of public headers.
#pragma once

// Qt's headers must come before Xlib's, which define macros such as Bool, Status and None.
#include <QMetaObject>

#include <X11/Xlib.h>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::x11 {

class XlibConnection {
public:
    using EventHandler = std::function<void(XEvent&)>;

    /// Opens a connection to $DISPLAY (or `displayName` when given). isOpen() tells whether that
    /// worked. Events go to `handler` from the main thread's event loop, in the order the server
    /// sent them; the handler may make requests on this connection.
    explicit XlibConnection(EventHandler handler, const char* displayName = nullptr);
    ~XlibConnection();

    XlibConnection(const XlibConnection&) = delete;
    XlibConnection& operator=(const XlibConnection&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    Window rootWindow() const;

    /// Hands every event already read, or readable without waiting, to the handler.
    void dispatchPendingEvents();

private:
    void dispatchQueuedEvents();

    Display* display_ = nullptr;
    EventHandler handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QMetaObject::Connection aboutToBlock_;
    bool dispatching_ = false;
};

/// Catches the X errors of requests made on one connection while it lives, instead of letting the
/// process-wide error handler see them. Main thread only; traps do not nest.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();

    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    /// Waits until the server has handled every request made so far and answers the code of the
    /// first error among those made since the trap was set (BadAccess, …), or 0 (Success).
    int sync();

private:
    static int handleError(Display* display, XErrorEvent* error);

    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
    int firstError_ = 0;
};

}  // namespace platform::x11
