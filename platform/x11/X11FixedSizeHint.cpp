#include "platform/x11/X11FixedSizeHint.h"
#include "platform/x11/QtX11Display.h"

#include <QGuiApplication>
#include <QWindow>

#include <array>

// Last: Xlib's macros clash with names in Qt's headers.
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

// The Motif window manager hints: five longs, flags first.
enum MotifHint : long {
    kFunctionsGiven = 1L << 0,
    kDecorationsGiven = 1L << 1,
};
enum MotifFunction : long {
    kFunctionMove = 1L << 2,
    kFunctionClose = 1L << 5,
};
enum MotifDecoration : long {
    kDecorationAll = 1L << 0,  ///< every decoration but those whose bits are set
    kDecorationResizeHandles = 1L << 2,
    kDecorationMinimize = 1L << 5,
    kDecorationMaximize = 1L << 6,
    kDecorationEach = 0x7e,  ///< the bits of the border, handles, title, menu and buttons
};
using MotifHints = std::array<long, 5>;  // flags, functions, decorations, input mode, status

}  // namespace

void announceFixedSize(QWindow& window) {
    Display* display = qtX11Display();
    if (!display) return;
    const Window id = window.winId();
    const Atom property = XInternAtom(display, "_MOTIF_WM_HINTS", False);

    MotifHints hints{};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, property, 0, static_cast<long>(hints.size()), False, property, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (type == property && format == 32) {
            const auto* values = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count && i < hints.size(); ++i) hints[i] = values[i];
        }
        XFree(data);
    }

    hints[0] |= kFunctionsGiven;
    hints[1] = kFunctionMove | kFunctionClose;
    // Decorations as Qt chose them (all of them when it gave none), without what changes the size.
    long decorations = (hints[0] & kDecorationsGiven) ? hints[2] : kDecorationAll;
    if (decorations & kDecorationAll) decorations = kDecorationEach & ~decorations;
    hints[0] |= kDecorationsGiven;
    hints[2] = decorations & ~(kDecorationResizeHandles | kDecorationMinimize | kDecorationMaximize);
    XChangeProperty(display, id, property, property, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints.data()), static_cast<int>(hints.size()));
    XFlush(display);
}

}  // namespace platform::x11
