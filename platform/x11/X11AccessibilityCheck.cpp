/*
 * Opens a short-lived connection to the named display, or to $DISPLAY when the name is empty, and
 * reports whether it offers both XFIXES and XInput 2.2 or later.
 */
#include "platform/x11/X11AccessibilityCheck.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform {

bool X11AccessibilityCheck::isProcessTrusted() {
    Display* display = XOpenDisplay(displayName_.isEmpty() ? nullptr : displayName_.constData());
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    bool usable = XQueryExtension(display, "XFIXES", &opcode, &event, &error);
    if (usable) {
        // XIQueryVersion is passed the wanted version and gets back the server's, so a server at
        // 2.1 fails the check.
        int major = 2, minor = 2;
        usable = XQueryExtension(display, "XInputExtension", &opcode, &event, &error) &&
                 XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2));
    }
    XCloseDisplay(display);
    return usable;
}

}  // namespace platform
