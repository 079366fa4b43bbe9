// The X display that Qt's xcb platform opened for this program.
#pragma once

typedef struct _XDisplay Display;

namespace platform::x11 {

/// Qt's own connection to the X server, or null without a GUI application on xcb.
Display* qtX11Display();

}  // namespace platform::x11
