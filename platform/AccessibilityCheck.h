// Whether the window system lets this program do what it needs: watch a global hot key, copy other
// programs' selections and see clicks outside its windows.
#pragma once

namespace platform {

class AccessibilityCheck {
public:
    virtual ~AccessibilityCheck() = default;

    virtual bool isProcessTrusted() = 0;
};

}  // namespace platform
