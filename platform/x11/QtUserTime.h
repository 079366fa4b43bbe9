// Tells Qt's X connection when the user last gave input to this program.
//
// Window managers that prevent focus stealing let a window take the focus only when the time it
// shows as its user's last input is recent. Qt stamps its windows with the time of the last event
// its own connection saw; a press of the global hot key arrives on another connection, so without
// this the panel it opens would carry an old time and could be refused the keyboard.
#pragma once

#include <QtGlobal>

namespace platform::x11 {

/// Makes `serverTime` (an X server time stamp) Qt's time and its time of the user's last input,
/// unless Qt's are already later. Main thread; does nothing off Qt's xcb platform.
void advanceQtUserTime(quint32 serverTime);

/// Qt's time of the user's last input, or 0 off Qt's xcb platform.
quint32 qtUserTime();

}  // namespace platform::x11
