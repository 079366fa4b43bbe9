// The start-up check that the window system lets the program work (global hot key, selection
// copy, outside clicks).
#pragma once

namespace platform {
class AccessibilityCheck;
}

namespace assistant {

/// Asks `check` once; when the answer is no, prints
/// "Accessibility permission not granted. System prompt shown." (no prefix). Nothing else depends
/// on the answer.
void checkAccessibilityPermission(platform::AccessibilityCheck& check);

}  // namespace assistant
