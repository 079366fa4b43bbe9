/*
 * Start-up accessibility check: asks the platform once whether the process is trusted and only
 * logs a refusal.
 */
#include "assistant/system/AccessibilityPermission.h"

#include "platform/AccessibilityCheck.h"
#include "platform/ConsoleLog.h"

namespace assistant {

void checkAccessibilityPermission(platform::AccessibilityCheck& check) {
    if (!check.isProcessTrusted()) {
        platform::logLine(QStringLiteral("Accessibility permission not granted. System prompt shown."));
    }
}

}  // namespace assistant
