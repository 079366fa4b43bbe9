/*
 * Checks that each left click flips the pin button between unpinned and pinned and reports the new
 * state through pinStateChanged. It also checks that a state set from code changes the button's
 * look without emitting that signal. The two helpers hold the expected look of each state, so
 * every check compares the same values.
 */
#include "assistant/ui/panel/PanelPinButton.h"
#include "assistant/ui/panel/PanelStyle.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ui {
namespace {

using assistant::PinState;

// In the unpinned look the outline pin sits over a white fill at alpha 0.08, and the tool tip and
// accessible name share one text.
void expectUnpinnedLook(const PanelPinButton& button) {
    EXPECT_EQ(button.symbol(), Symbol::pin);
    EXPECT_EQ(button.foreground(), rgba(99, 99, 102));
    EXPECT_EQ(button.fill(), rgba(255, 255, 255, 0.08));
    EXPECT_EQ(button.toolTip(), "固定浮窗");
    EXPECT_EQ(button.accessibleName(), "固定浮窗");
    EXPECT_EQ(button.accessibleDescription(), "未固定");
}

// In the pinned look the filled pin uses one blue for both ink and fill, with the fill at alpha
// 0.1.
void expectPinnedLook(const PanelPinButton& button) {
    EXPECT_EQ(button.symbol(), Symbol::pinFill);
    EXPECT_EQ(button.foreground(), rgba(100, 210, 255));
    EXPECT_EQ(button.fill(), rgba(100, 210, 255, 0.1));
    EXPECT_EQ(button.toolTip(), "取消固定浮窗");
    EXPECT_EQ(button.accessibleName(), "取消固定浮窗");
    EXPECT_EQ(button.accessibleDescription(), "已固定");
}

TEST(PanelPinButton, ClicksFlipTheStateAndItsLook) {
    PanelPinButton button;
    QSignalSpy changes(&button, &PanelPinButton::pinStateChanged);
    expectUnpinnedLook(button);
    EXPECT_EQ(button.sizeHint().height(), 28);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.pinState(), PinState::pinned);
    expectPinnedLook(button);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.pinState(), PinState::unpinned);
    expectUnpinnedLook(button);

    // Expects one signal per click, each carrying the state it switched to, in click order.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].value<PinState>(), PinState::pinned);
    EXPECT_EQ(changes[1][0].value<PinState>(), PinState::unpinned);
}

TEST(PanelPinButton, StateSetFromOutsideShowsWithoutAnnouncing) {
    PanelPinButton button(PinState::pinned);
    QSignalSpy changes(&button, &PanelPinButton::pinStateChanged);
    expectPinnedLook(button);
    button.setPinState(PinState::unpinned);
    expectUnpinnedLook(button);
    EXPECT_TRUE(changes.isEmpty());
}

}  // namespace
}  // namespace ui
