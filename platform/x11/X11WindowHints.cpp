/*
 * Reaches the window manager and the screen through Qt's own Xlib display, and each function
 * returns at once when qtX11Display() gives none. keepOutOfTaskbars merges the skip-taskbar and
 * skip-pager atoms into _NET_WM_STATE: it writes them itself before the window is mapped, with
 * windowStates supplying the current list, and afterwards asks the window manager with a client
 * message. compositorRuns looks for an owner of the screen's compositing selection. setInputRegion
 * sets or clears the window's input shape through the Shape extension. watchSystemTray relays a
 * native-interface signal through a zero-delay timer.
 */
#include "platform/x11/X11WindowHints.h"
#include "platform/x11/QtX11Display.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

// Last: Xlib's macros clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace platform::x11 {

namespace {

// Reads `property` as a list of at most 1024 atoms; a failed read, a missing property or one of
// another type or format gives an empty list.
QList<Atom> windowStates(Display* display, Window window, Atom property) {
    QList<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            states = QList<Atom>(atoms, atoms + count);
        }
        XFree(data);
    }
    return states;
}

}  // namespace

void keepOutOfTaskbars(QWindow& window) {
    Display* display = qtX11Display();
    if (!display) return;
    const Window id = window.winId();
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom wanted[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                           XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};

    if (!window.isVisible()) {
        // Before mapping, the client owns the property; Qt adds its own states to what it finds.
        QList<Atom> states = windowStates(display, id, property);
        for (Atom state : wanted) {
            // The contains check keeps a state the window already has from being listed twice.
            if (!states.contains(state)) states.append(state);
        }
        XChangeProperty(display, id, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.constData()), static_cast<int>(states.size()));
    } else {
        // A mapped window asks the window manager.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = property;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // add
        event.xclient.data.l[1] = static_cast<long>(wanted[0]);
        event.xclient.data.l[2] = static_cast<long>(wanted[1]);
        event.xclient.data.l[3] = 1;  // from an application
        // The message goes to the root window with both substructure masks, as the window-manager
        // specification asks, because the window manager listens there rather than on the client's
        // window.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    // XFlush sends the buffered requests to the server without waiting for a reply.
    XFlush(display);
}

bool compositorRuns() {
    Display* display = qtX11Display();
    if (!display) return false;
    // Screen 0, for instance, gives the selection _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.constData(), False)) != None;
}

void watchSystemTray(QObject* context, std::function<void()> changed) {
    // Qt's xcb platform announces the tray's window by a signal of its native interface.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native || native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") < 0) return;
    // The timer is a child of `context` and dies with it. Several tray signals before the event
    // loop comes round only restart the single-shot zero-interval timer, so `changed` runs once.
    auto* later = new QTimer(context);
    later->setSingleShot(true);
    later->setInterval(0);
    QObject::connect(later, &QTimer::timeout, std::move(changed));
    QObject::connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), later, SLOT(start()));
}

void setInputRegion(QWindow& window, std::optional<QRect> region) {
    Display* display = qtX11Display();
    if (!display) return;
    const Window id = window.winId();
    if (!region) {
        // A mask of None removes the input shape, so the whole window takes input again.
        XShapeCombineMask(display, id, ShapeInput, 0, 0, None, ShapeSet);
    } else {
        XRectangle rectangle{static_cast<short>(region->x()), static_cast<short>(region->y()),
                             static_cast<unsigned short>(region->width()),
                             static_cast<unsigned short>(region->height())};
        XShapeCombineRectangles(display, id, ShapeInput, 0, 0, &rectangle, 1, ShapeSet, Unsorted);
    }
    XFlush(display);
}

}  // namespace platform::x11
