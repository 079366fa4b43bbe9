/*
 * Asks Qt's X11 native interface for its display, which is null without a GUI application or off
 * xcb.
 */
#include "platform/x11/QtX11Display.h"

#include <QGuiApplication>

namespace platform::x11 {

Display* qtX11Display() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace platform::x11
