// What stands in for accessibility trust on X11: an X server can be reached and offers what the
// layer needs, XInput 2.2 (raw button events for outside clicks) and XFIXES (clipboard owner
// changes, through which the clipboard's change count moves).
#pragma once

#include "platform/AccessibilityCheck.h"

#include <QByteArray>

namespace platform {

class X11AccessibilityCheck final : public AccessibilityCheck {
public:
    /// `displayName` empty: $DISPLAY.
    explicit X11AccessibilityCheck(QByteArray displayName = {}) : displayName_(std::move(displayName)) {}

    /// Connects, asks and disconnects; any thread.
    bool isProcessTrusted() override;

private:
    QByteArray displayName_;
};

}  // namespace platform
