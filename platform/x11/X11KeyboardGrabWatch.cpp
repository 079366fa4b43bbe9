#include "platform/x11/X11KeyboardGrabWatch.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace platform::x11 {

KeyboardGrabWatch::KeyboardGrabWatch(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installNativeEventFilter(this);
}

KeyboardGrabWatch::~KeyboardGrabWatch() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool KeyboardGrabWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return false;
    // Focus-in and focus-out events share one layout; Qt asks for them on its own windows only.
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    // Sent only because the pointer is over the window: says nothing about who has the keyboard.
    if (focus->detail == XCB_NOTIFY_DETAIL_POINTER) return false;

    if (type == XCB_FOCUS_OUT && focus->mode == XCB_NOTIFY_MODE_GRAB) {
        if (grabbed_) return false;
        grabbed_ = true;
        emit grabStarted();
    } else if (grabbed_) {
        // The keyboard given back at the grab's end, or moved on (while the grab lasts, or after).
        grabbed_ = false;
        emit grabEnded(type == XCB_FOCUS_IN);
    }
    return false;
}

}  // namespace platform::x11
