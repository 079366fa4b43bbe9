#include "platform/x11/QtSelectionClock.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

Bool isPropertyNotifyOn(Display*, XEvent* event, XPointer window) {
    return event->type == PropertyNotify && event->xproperty.window == *reinterpret_cast<Window*>(window);
}

}  // namespace

struct QtSelectionClock::State {
    Display* display = nullptr;
    Window window = 0;
    Atom property = 0;
};

QtSelectionClock::QtSelectionClock() : state_(std::make_unique<State>()) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    state_->display = display;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    state_->window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                                   InputOnly, CopyFromParent, CWEventMask, &attributes);
    state_->property = XInternAtom(display, "_ZARVO_SERVER_TIME", False);
}

QtSelectionClock::~QtSelectionClock() {
    if (state_->display) XCloseDisplay(state_->display);
}

void QtSelectionClock::advance() {
    Display* display = state_->display;
    if (!display) return;
    // The usual way to learn the server's time: a property change whose notification carries it.
    // Appending nothing changes nothing but is still reported.
    XChangeProperty(display, state_->window, state_->property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    XIfEvent(display, &event, &isPropertyNotifyOn, reinterpret_cast<XPointer>(&state_->window));
    const auto time = static_cast<quint32>(event.xproperty.time);

    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen) return;
    using SetAppTime = void (*)(QScreen*, quint32);
    // Qt's xcb platform hands its setter out under this name, typed as a generic function.
    void* function = reinterpret_cast<void*>(native->nativeResourceFunctionForScreen("setapptime"));
    if (function) reinterpret_cast<SetAppTime>(function)(screen, time);
}

}  // namespace platform::x11
