// What a floating panel tells the X11 window manager and asks of the screen: that it is a tool
// window no taskbar, pager or window switcher lists, and whether a compositor draws the screen
// (only then do translucent pixels blend with what lies behind and windows carry shadows).
//
// Main thread. Off Qt's xcb platform (the offscreen platform of the widget tests) nothing is told
// and no compositor runs.
#pragma once

class QWindow;

namespace platform::x11 {

/// Marks `window` _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER, keeping the other states
/// it has. Call it before each showing: a window manager forgets the states of a window it unmaps.
void keepOutOfTaskbars(QWindow& window);

/// Whether a compositing manager owns the screen (_NET_WM_CM_S<n> has an owner).
bool compositorRuns();

}  // namespace platform::x11
