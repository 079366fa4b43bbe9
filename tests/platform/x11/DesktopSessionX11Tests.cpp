// The desktop that the window-manager tests run in, and what the platform layer meets there.
#include "platform/x11/X11HotkeyService.h"

#include "tests/platform/x11/DesktopSession.h"
#include "tests/platform/x11/X11TestFixture.h"

namespace platform {
namespace {

using testing::DesktopSession;

class DesktopSessionX11Test : public testing::X11Test {};

TEST_F(DesktopSessionX11Test, OpenboxHoldsSuperEAndTheHotkeyLayerSaysSo) {
    // Openbox's own configuration binds Super+E: the key a new user's desktop has already taken.
    DesktopSession desktop;
    ASSERT_TRUE(desktop.isRunning());
    X11HotkeyService hotkeys;
    HotkeyService::HotkeyRef ref = 0;
    const HotkeyStatus status = hotkeys.registerHotkey(Qt::META | Qt::Key_E, {fourCharCode("KWT1"), 1}, ref);
    EXPECT_EQ(status, 10) << "BadAccess";
    EXPECT_EQ(hotkeys.failureOf(status), HotkeyFailure::takenByAnotherProgram);
    EXPECT_EQ(hotkeys.keyName(Qt::META | Qt::Key_E), "Super+E");
}

TEST_F(DesktopSessionX11Test, TheHotkeyLayerNamesItsOtherFailures) {
    X11HotkeyService hotkeys;
    EXPECT_EQ(hotkeys.failureOf(X11HotkeyService::kNoDisplay), HotkeyFailure::noWindowSystem);
    EXPECT_EQ(hotkeys.failureOf(X11HotkeyService::kUnknownKey), HotkeyFailure::unknownKey);
    EXPECT_EQ(hotkeys.failureOf(11), HotkeyFailure::other);
    EXPECT_EQ(hotkeys.keyName(Qt::CTRL | Qt::SHIFT | Qt::Key_5), "Ctrl+Shift+5");
}

TEST_F(DesktopSessionX11Test, CompositorComesAndGoes) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.isRunning());
    EXPECT_FALSE(DesktopSession::compositorRuns());
    ASSERT_TRUE(desktop.startCompositor());
    desktop.stopCompositor();
    EXPECT_FALSE(DesktopSession::compositorRuns());
}

}  // namespace
}  // namespace platform
