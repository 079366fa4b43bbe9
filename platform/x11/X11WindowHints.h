// What a floating panel tells the X11 window manager and asks of the screen: that it is a tool
// window no taskbar, pager or window switcher lists, and whether a compositor draws the screen
// (only then do translucent pixels blend with what lies behind and windows carry shadows); and
// where it takes clicks.
//
// Main thread. Off Qt's xcb platform (the offscreen platform of the widget tests) nothing is told
// and no compositor runs.
#pragma once

#include <QRect>

#include <functional>
#include <optional>

class QObject;
class QWindow;

namespace platform::x11 {

/// Marks `window` _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER, keeping the other states
/// it has. Call it before each showing: a window manager forgets the states of a window it unmaps.
void keepOutOfTaskbars(QWindow& window);

/// Whether a compositing manager owns the screen (_NET_WM_CM_S<n> has an owner).
bool compositorRuns();

/// Calls `changed` whenever a system tray comes to the screen or leaves it, once the event loop
/// has come round (after Qt has made its tray icons anew), for as long as `context` lives.
void watchSystemTray(QObject* context, std::function<void()> changed);

/// Lets `window` take pointer input only within `region` (window coordinates), so that clicks on
/// the rest of it, a shadow say, reach what lies behind; absent: everywhere again.
void setInputRegion(QWindow& window, std::optional<QRect> region);

}  // namespace platform::x11
