// What a window of a fixed size tells the X11 window manager beyond its equal minimum and maximum
// sizes: that it can be moved and closed, but not resized, maximised or minimised. Qt's Motif hints
// offer resizing whatever the sizes, and window managers that read them offer a maximize button
// that does nothing.
//
// Main thread. Off Qt's xcb platform (the offscreen platform of the widget tests) nothing is told.
#pragma once

class QWindow;

namespace platform::x11 {

/// Sets `window`'s _MOTIF_WM_HINTS to offer moving and closing only, keeping its decorations but
/// the resize handles and the maximize and minimize buttons. Call it before each showing, after
/// the window's flags are set: Qt writes the hints anew when they change.
void announceFixedSize(QWindow& window);

}  // namespace platform::x11
