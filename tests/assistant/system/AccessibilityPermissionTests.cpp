/*
 * Checks that checkAccessibilityPermission asks the in-memory check exactly once whatever it
 * answers, and prints one unprefixed warning line only when untrusted; stdout is captured around
 * each call and compared whole.
 */
#include "assistant/system/AccessibilityPermission.h"

#include "tests/support/platform/InMemoryAccessibilityCheck.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

TEST(AccessibilityPermission, UntrustedPrintsTheWarningOnceWithoutPrefixTrustedPrintsNothing) {
    struct Case {
        bool trusted;
        std::string printed;
    };
    for (const Case& c :
         {Case{false, "Accessibility permission not granted. System prompt shown.\n"}, Case{true, ""}}) {
        platform::InMemoryAccessibilityCheck check(c.trusted);
        testing::internal::CaptureStdout();
        checkAccessibilityPermission(check);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << "trusted: " << c.trusted;
        EXPECT_EQ(check.askCount(), 1);
    }
}

}  // namespace
}  // namespace assistant
