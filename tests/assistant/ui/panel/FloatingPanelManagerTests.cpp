/*
 * Tests the manager that opens one controller per shown panel, places new panels in a cascade near
 * the pointer, and closes unpinned panels on a click outside them. The fixture owns a test
 * environment and an in-memory click monitor. clicks.click stands in for a global click, and the
 * monitor reports how many watches exist and which buttons they cover. Frames are global y-up
 * points with y at the bottom edge, so each lower cascade step has a smaller y. Panels are reached
 * by the id that show returns, through the manager's controller lookup.
 */
#include "assistant/ui/panel/FloatingPanelManager.h"

#include "assistant/chat/AIService.h"
#include "assistant/panel/PanelCascadePlacementService.h"
#include "assistant/panel/PanelSession.h"
#include "assistant/ui/panel/FloatingPanelController.h"
#include "assistant/ui/panel/KeyablePanel.h"
#include "assistant/ui/panel/PanelPinButton.h"
#include "assistant/ui/panel/PresetPromptView.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WidgetParts.h"
#include "tests/support/platform/InMemoryGlobalClickMonitor.h"

#include "tests/assistant/ui/panel/PanelTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ui {
namespace {

using assistant::GlobalPoint;
using assistant::GlobalRect;
using assistant::PinState;

class FloatingPanelManagerTest : public ::testing::Test {
protected:
    FloatingPanelManager& manager() { return *manager_; }
    FloatingPanelController& controller(const QUuid& id) {
        FloatingPanelController* found = manager_->controller(id);
        // Records a failure when the id has no controller.
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // value throws if the controller has no frame.
    GlobalRect frameOf(const QUuid& id) { return controller(id).panelFrame().value(); }

    paneltest::PanelEnvironment environment;
    platform::InMemoryGlobalClickMonitor clicks;
    // Declared after environment and clicks, so it is destroyed before them. It is held through a
    // unique_ptr so that a test can destroy it early.
    std::unique_ptr<FloatingPanelManager> manager_ =
        std::make_unique<FloatingPanelManager>(environment.services(), environment.screens, clicks);
};

TEST_F(FloatingPanelManagerTest, NewPanelShowsTheListBelowThePointerWithASessionOfItsOwn) {
    const QUuid id = manager().show({700, 500}, "selected words");

    // For the pointer at (700, 500), x = 700 - 105 = 595 centres the 210-wide list, and a top of
    // 490 puts the bottom at 490 - 244 = 246.
    FloatingPanelController& opened = controller(id);
    EXPECT_EQ(opened.session().id(), id);
    EXPECT_EQ(opened.session().selectedText(), "selected words");
    EXPECT_EQ(opened.session().phase(), assistant::PanelPhase::promptList);
    EXPECT_EQ(opened.session().pinState(), PinState::unpinned);
    EXPECT_EQ(opened.session().window(), opened.panel());
    // Five prompts: 210 by 244, its top edge 10 points below the pointer and centred on it.
    EXPECT_EQ(frameOf(id), (GlobalRect{595, 246, 210, 244}));
    EXPECT_TRUE(opened.panel()->isVisible());
    EXPECT_FALSE(opened.panel()->isResizable());
    EXPECT_TRUE(manager().isWatchingOutsideClicks());
    // A single watch covers both the left and the right button.
    EXPECT_EQ(clicks.watchedButtons(), QList<Qt::MouseButtons>{Qt::LeftButton | Qt::RightButton});

    const QUuid other = manager().show({200, 700}, "more");
    // The clients are compared by address, since each session holds its own.
    EXPECT_NE(&controller(other).session().aiService(), &opened.session().aiService()) << "a chat client per panel";
    EXPECT_EQ(clicks.monitorCount(), 1) << "one monitor for all panels";
}

TEST_F(FloatingPanelManagerTest, PanelsOpenedAtOneSpotCascadeRightAndDown) {
    const GlobalPoint pointer{700, 500};
    // Each panel opened at the same pointer steps 24 right and 24 down: 595, 619, 643 across and
    // 246, 222, 198 for the bottom edge.
    const QUuid first = manager().show(pointer, "a");
    const QUuid second = manager().show(pointer, "b");
    EXPECT_EQ(frameOf(first).origin(), (GlobalPoint{595, 246}));
    EXPECT_EQ(frameOf(second).origin(), (GlobalPoint{619, 222}));

    const QUuid third = manager().show(pointer, "c");
    EXPECT_EQ(frameOf(third).origin(), (GlobalPoint{643, 198}));

    // A spot given up by a closed panel is taken again.
    controller(second).close();
    // The freed second step is the first free one, so the fourth panel takes (619, 222) instead of
    // a new step.
    const QUuid fourth = manager().show(pointer, "d");
    EXPECT_EQ(frameOf(fourth).origin(), (GlobalPoint{619, 222}));
}

TEST_F(FloatingPanelManagerTest, NewPanelOpensAtThePointerOverAnAnswerAndBesideAPinnedPanel) {
    const GlobalPoint pointer{700, 500};
    const auto overlaps = [](const GlobalRect& a, const GlobalRect& b) {
        return assistant::PanelCascadePlacementService::overlaps(a, b);
    };

    // An answer grown from the spot below the pointer: the new panel opens at the pointer, over
    // the answer.
    FloatingPanelController& answer = controller(manager().show(pointer, "a"));
    // Grown from (595, 246) with its top kept at 490, the answer spans 595 to 975 across, and the
    // new list at the first spot overlaps it.
    answer.session().setPhase(assistant::PanelPhase::response);
    const GlobalRect answerFrame = *answer.panelFrame();
    const QUuid second = manager().show(pointer, "b");
    EXPECT_EQ(frameOf(second).origin(), (GlobalPoint{595, 246}));
    EXPECT_TRUE(overlaps(frameOf(second), answerFrame));

    // Pinned, the answer stays above the new panel: the next one opens right beside it.
    answer.session().setPinState(PinState::pinned);
    // The 210-wide list starting at 375 ends at 585, 10 short of the answer's left edge at 595;
    // its y of 222 is the second cascade step.
    const QUuid third = manager().show(pointer, "c");
    EXPECT_FALSE(overlaps(frameOf(third), answerFrame));
    EXPECT_EQ(frameOf(third).origin(), (GlobalPoint{375, 222})) << "left of it, on the cascade's row";
}

TEST_F(FloatingPanelManagerTest, PanelBesideAPinnedOneGrowsClearOfItAndOnTheScreen) {
    struct Case {
        const char* what;
        GlobalPoint pointer;
        GlobalRect grown;
    };
    // In the first case, growing to 380 makes the panel step left to 205, so it ends at 585, 10
    // clear of the pinned answer at 595. In the second case the pinned answer spans 130 to 490
    // vertically, and the grown panel's bottom at 500 sits 10 above it.
    const Case cases[] = {
        // Opened left of the pinned answer, it grows to the right: it steps left again.
        {"room on the left", {700, 500}, {205, 130, 380, 360}},
        // Opened above the pinned answer near the left edge, it grows down: it keeps above it,
        // its top at the screen's.
        {"at the left edge", {300, 500}, {195, 500, 380, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloatingPanelController& pinned = controller(manager().show(c.pointer, "pinned"));
        pinned.session().setPhase(assistant::PanelPhase::response);
        pinned.session().setPinState(PinState::pinned);
        const GlobalRect pinnedFrame = *pinned.panelFrame();

        FloatingPanelController& beside = controller(manager().show(c.pointer, "beside"));
        // The new list must already clear the pinned answer before it grows.
        ASSERT_FALSE(assistant::PanelCascadePlacementService::overlaps(*beside.panelFrame(), pinnedFrame));
        beside.session().setPhase(assistant::PanelPhase::response);
        const GlobalRect grown = *beside.panelFrame();
        EXPECT_FALSE(assistant::PanelCascadePlacementService::overlaps(grown, pinnedFrame));
        EXPECT_EQ(grown, c.grown);
        const GlobalRect screen = paneltest::kScreen.visibleFrame;
        EXPECT_TRUE(grown.minX() >= screen.minX() && grown.maxX() <= screen.maxX() && grown.minY() >= screen.minY() &&
                    grown.maxY() <= screen.maxY());
        // Closing every panel gives the next case an empty manager.
        manager().closeAll();
    }
}

TEST_F(FloatingPanelManagerTest, PanelOpenedAtTheScreenEdgeStaysOnTheScreen) {
    // Placement keeps room for an answer panel of the least size, 380 by 360.
    const QUuid id = manager().show({1435, 30}, "edge");
    // x = 1440 - 380 = 1060 leaves room for the smallest answer width on screen, and the bottom is
    // clamped to 0.
    EXPECT_EQ(frameOf(id).origin(), (GlobalPoint{1440 - 380, 0}));
}

TEST_F(FloatingPanelManagerTest, OutsideClickClosesEveryUnpinnedPanelAndSparesThePinnedOne) {
    const QUuid pinned = manager().show({300, 600}, "keep");
    const QUuid a = manager().show({700, 600}, "a");
    const QUuid b = manager().show({700, 600}, "b");
    const QUuid c = manager().show({1100, 600}, "c");

    // Pinned by the user through the pin button of the answer face.
    FloatingPanelController& keeper = controller(pinned);
    keeper.session().setPhase(assistant::PanelPhase::response);
    // Clicking the pin button changes the session's pin state, as a user's click would.
    QTest::mouseClick(testsupport::part<PanelPinButton>(*keeper.view(), "pinButton"), Qt::LeftButton);
    ASSERT_EQ(keeper.session().pinState(), PinState::pinned);
    const GlobalRect keeperFrame = *keeper.panelFrame();

    QPointer<KeyablePanel> closedPanel = controller(a).panel();
    // One left click outside closes a, b and c together, and their windows are destroyed rather
    // than hidden.
    clicks.click(Qt::LeftButton);

    EXPECT_EQ(manager().controllers(), QList<FloatingPanelController*>{&keeper});
    EXPECT_EQ(manager().controller(b), nullptr);
    EXPECT_EQ(manager().controller(c), nullptr);
    EXPECT_TRUE(closedPanel.isNull()) << "a closed panel's window is gone";
    EXPECT_TRUE(keeper.panel()->isVisible());
    EXPECT_TRUE(keeper.panel()->isFloatingLevel());
    // The pinned panel keeps both its frame and its floating level.
    EXPECT_EQ(*keeper.panelFrame(), keeperFrame);
    EXPECT_TRUE(manager().isWatchingOutsideClicks()) << "one panel is still open";

    // Unpinned again, the next click elsewhere closes it, and the monitor goes with the last panel.
    QTest::mouseClick(testsupport::part<PanelPinButton>(*keeper.view(), "pinButton"), Qt::LeftButton);
    // A right click counts as an outside click too, and once the last panel closes the watch is
    // removed.
    clicks.click(Qt::RightButton);
    EXPECT_TRUE(manager().controllers().isEmpty());
    EXPECT_FALSE(manager().isWatchingOutsideClicks());
    EXPECT_EQ(clicks.monitorCount(), 0);

    manager().show({700, 600}, "again");
    // The first panel shown after none were open makes a new watch.
    EXPECT_TRUE(manager().isWatchingOutsideClicks()) << "the next panel watches again";
}

TEST_F(FloatingPanelManagerTest, OtherButtonsCloseNothing) {
    manager().show({700, 600}, "a");
    // Only the left and right buttons close panels.
    clicks.click(Qt::MiddleButton);
    EXPECT_EQ(manager().controllers().size(), 1);
}

TEST_F(FloatingPanelManagerTest, RefusedMonitorIsTriedAgainByTheNextPanel) {
    // While the monitor refuses, a shown panel gets no watch. The next show asks again, and a
    // click then closes both panels, the first one included.
    clicks.setRefusesMonitors(true);
    manager().show({700, 600}, "a");
    EXPECT_FALSE(manager().isWatchingOutsideClicks());
    clicks.setRefusesMonitors(false);
    manager().show({700, 600}, "b");
    EXPECT_TRUE(manager().isWatchingOutsideClicks());
    clicks.click(Qt::LeftButton);
    EXPECT_TRUE(manager().controllers().isEmpty());
}

TEST_F(FloatingPanelManagerTest, ClosingAStreamingPanelStopsItsRequestSilently) {
    // hold keeps the stream open after the partial delta, so the request is still running when the
    // panel closes; the release at the end lets the server finish.
    environment.server.enqueue(testsupport::ScriptedResponse::eventStream()
                                   .data(R"({"choices":[{"delta":{"content":"partial"}}]})")
                                   .hold()
                                   .done());
    const QUuid id = manager().show({700, 600}, "text");
    FloatingPanelController& opened = controller(id);
    assistant::AIService& client = opened.session().aiService();
    opened.view()->model().choosePrompt(environment.settings.customPrompts().front());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.responseText() == "partial"; }, 15000));

    // The session outlives its controller only in this test's hands: keep it observable.
    QSignalSpy errors(&client, &assistant::AIService::errorMessageChanged);
    QPointer<assistant::AIService> watched(&client);
    // The outside click destroys the session and its client, and stopping the request emits no
    // error.
    clicks.click(Qt::LeftButton);
    EXPECT_TRUE(manager().controllers().isEmpty());
    EXPECT_TRUE(watched.isNull()) << "the closed panel's session and client are released";
    EXPECT_EQ(errors.count(), 0);
    environment.server.release();
}

TEST_F(FloatingPanelManagerTest, EndingTheManagerClosesNothingTwice) {
    manager().show({700, 600}, "a");
    manager().show({700, 600}, "b");
    // Destroying the manager with two panels open must end both without a second close and leave
    // no watch behind.
    manager_.reset();
    EXPECT_EQ(clicks.monitorCount(), 0);
}

}  // namespace
}  // namespace ui
