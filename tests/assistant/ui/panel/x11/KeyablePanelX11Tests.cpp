/*
 * Tests a KeyablePanel against a live X server. Each test starts with a panel that has already
 * taken the keyboard. They check how the panel behaves when its level changes and when another
 * program takes the focus. The Qt-side state is cross-checked through separate Xlib connections.
 */
#include "assistant/ui/panel/KeyablePanel.h"

#include <QApplication>
#include <QLabel>

// Last: Xlib's macros clash with names in the headers above.
#include "tests/platform/x11/X11TestFixture.h"

#include <X11/Xlib.h>

namespace ui {
namespace {

class KeyablePanelX11Test : public platform::testing::X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        // When the base fixture skips the test, no panel is made and `panel` stays empty, which
        // TearDown's reset tolerates.
        if (IsSkipped()) return;
        panel = std::make_unique<KeyablePanel>();
        panel->setContent(new QLabel("panel"));
        panel->setGeometry(100, 100, 210, 244);
        panel->show();
        panel->activateWindow();
        // Later tests assume the panel holds the focus, so they must not start before Qt reports
        // it active.
        ASSERT_TRUE(waitUntil([&] { return panel->isActiveWindow(); }));
    }

    void TearDown() override { panel.reset(); }

    /// Another program takes the keyboard focus.
    static void focusElsewhere() {
        // A separate connection from Qt's, so the focus change looks like it comes from another
        // client; XSync makes sure the server has handled it before returning.
        Display* display = XOpenDisplay(nullptr);
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }

    bool isMapped() const {
        Display* display = XOpenDisplay(nullptr);
        XWindowAttributes attributes{};
        // Asks the server rather than Qt, because Qt's isVisible can disagree with the real map
        // state. The result is false if the query fails.
        const bool known = XGetWindowAttributes(display, panel->winId(), &attributes);
        XCloseDisplay(display);
        return known && attributes.map_state == IsViewable;
    }

    std::unique_ptr<KeyablePanel> panel;
};

TEST_F(KeyablePanelX11Test, ChangingTheLevelKeepsTheWindowMappedAndFocused) {
    const WId window = panel->winId();
    panel->setFloatingLevel(true);
    settle();
    EXPECT_TRUE(panel->isFloatingLevel());
    // The same WId shows the level change did not recreate the native window.
    EXPECT_EQ(panel->winId(), window);
    EXPECT_TRUE(isMapped());
    EXPECT_TRUE(panel->isActiveWindow()) << "pinning keeps the keyboard in the panel";

    panel->setFloatingLevel(false);
    settle();
    EXPECT_TRUE(isMapped());
    EXPECT_TRUE(panel->isActiveWindow()) << "so does unpinning";
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
}

TEST_F(KeyablePanelX11Test, HidesWhileAnotherProgramHasTheFocusAndReturnsWithTheApplication) {
    panel->setHidesOnDeactivate(true);
    focusElsewhere();
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    // Qt hiding the window is not enough; the server must also unmap it.
    EXPECT_TRUE(waitUntil([&] { return !isMapped(); }));

    KeyablePanel other;
    other.setGeometry(400, 100, 210, 244);
    other.show();
    other.activateWindow();
    // Activating a second panel makes the application active again, which should bring the first
    // panel back.
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); })) << "back once the application is active again";
    EXPECT_TRUE(waitUntil([&] { return isMapped(); }));
    EXPECT_TRUE(other.isActiveWindow()) << "coming back takes no focus";
}

TEST_F(KeyablePanelX11Test, PanelThatDoesNotHideStaysWhileAnotherProgramHasTheFocus) {
    panel->setHidesOnDeactivate(false);
    focusElsewhere();
    // Without waiting for the application to become inactive, a visible panel would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(isMapped());
}

}  // namespace
}  // namespace ui
