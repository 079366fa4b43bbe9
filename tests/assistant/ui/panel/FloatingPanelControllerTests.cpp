/*
 * Drives a single panel controller against a test environment of fake screens, settings, stored
 * defaults and a scripted chat server. It checks the panel's frame, size limits, animation,
 * pinning, closing and scrolling. Frames are read in two systems: panelFrame is in global y-up
 * points, with y at the bottom edge, and the widget's geometry is in Qt's y-down coordinates.
 * Tests change the session's phase or pin state, and the controller responds by animating the
 * frame, changing the size limits and setting the window level. Answer tests queue a scripted
 * reply and choose the first custom prompt. They then wait for the final render, the frame
 * animation and the scroll range to settle before checking the end of the answer.
 */
#include "assistant/ui/panel/FloatingPanelController.h"

#include "assistant/chat/AIService.h"
#include "assistant/panel/PanelPreferencesStore.h"
#include "assistant/panel/PanelSession.h"
#include "assistant/ui/panel/KeyablePanel.h"
#include "assistant/ui/panel/PresetPromptView.h"
#include "assistant/ui/render/MarkdownBlockView.h"
#include "assistant/ui/render/StreamingMarkdownContentView.h"
#include "assistant/ui/widgets/CapsuleButton.h"
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WidgetParts.h"

#include "tests/assistant/ui/panel/PanelTestSupport.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace ui {
namespace {

using assistant::GlobalPoint;
using assistant::GlobalRect;
using assistant::PanelPhase;
using assistant::PinState;

class FloatingPanelControllerTest : public ::testing::Test {
protected:
    // Each session gets its own AIService on the shared fake network, and the close callback
    // records the session id in closed so tests can count notifications.
    std::shared_ptr<FloatingPanelController> makeController() {
        auto session = std::make_unique<assistant::PanelSession>(
            QUuid::createUuid(), "selected", std::make_unique<assistant::AIService>(environment.network));
        return std::make_shared<FloatingPanelController>(
            std::move(session), assistant::PanelPreferencesStore(environment.defaults),
            assistant::PanelGeometryService{}, environment.screens, environment.settings,
            [this](const QUuid& id) { closed.append(id); });
    }

    /// A shown controller whose panel's top-left corner is at (x, top) in global y-up points.
    std::shared_ptr<FloatingPanelController> shownAt(double x, double top) {
        auto controller = makeController();
        // The origin passed is the bottom-left corner in y-up points, so the prompt list's height
        // is taken off the wanted top: with a height of 244 and a top of 700 the origin is (x,
        // 456).
        controller->show({0, 0}, GlobalPoint{x, top - controller->promptListSize().height});
        return controller;
    }

    /// Waits until the panel's animated frame change has ended.
    static void finishFrameChange(FloatingPanelController& controller) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.panel()->isAnimatingFrame(); }, 5000));
    }

    /// A new panel whose first prompt was chosen, once the answer `reply` sends is shown whole and
    /// final, the panel has grown to the answer's size and the layouts have settled.
    std::shared_ptr<FloatingPanelController> answered(testsupport::ScriptedResponse reply) {
        // The reply is queued before the panel exists, so the request that the chosen prompt sends
        // receives it.
        environment.server.enqueue(std::move(reply));
        auto controller = shownAt(300, 700);
        PresetPromptView& view = *controller->view();
        view.model().choosePrompt(environment.settings.customPrompts().front());
        const auto* shown = testsupport::part<StreamingMarkdownContentView>(view, "answerView");
        // The wait needs both a final snapshot and a built block view, since the final render
        // replaces the streamed plain text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown->snapshot().isFinal && shown->blockView(); }, 15000));
        finishFrameChange(*controller);
        QScrollBar* bar = testsupport::part<QScrollArea>(view, "scrollArea")->verticalScrollBar();
        // The scroll range counts as settled once two reads 20 ms apart agree. Starting from -1
        // forces at least one wait, and 50 turns limit the wait to about a second.
        for (int range = -1, turns = 0; turns < 50 && range != bar->maximum(); ++turns) {
            range = bar->maximum();
            QTest::qWait(20);
        }
        return controller;
    }

    /// Drags the panel's bottom-right corner by (dx, dy) in Qt's coordinates, as the user would.
    static void dragCorner(KeyablePanel& panel, QPoint delta) {
        // Inside the rounded corner: the very corner point is cut away.
        QWidget* corner = panel.childAt(panel.width() - 6, panel.height() - 6);
        ASSERT_NE(corner, nullptr);
        // The resize cursor shows that the grip was hit rather than some other child.
        ASSERT_EQ(corner->cursor().shape(), Qt::SizeFDiagCursor);
        const QPoint start(1, 1);
        QTest::mousePress(corner, Qt::LeftButton, {}, start);
        // The move event is built by hand so that it carries the held left button, with its global
        // position mapped from the local one.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + delta), corner->mapToGlobal(QPointF(start + delta)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(corner, &move);
        QTest::mouseRelease(corner, Qt::LeftButton, {}, start + delta);
    }

    // Holds the fake screens, network, server, settings and defaults shared by every controller a
    // test makes.
    paneltest::PanelEnvironment environment;
    QList<QUuid> closed;
};

TEST_F(FloatingPanelControllerTest, SizesFollowThePhaseWithTheTopEdgeInPlace) {
    auto controller = shownAt(300, 700);
    KeyablePanel& panel = *controller->panel();
    // Five prompts give 210 by 244; with a top of 700 the bottom is at 456. In the list phase the
    // minimum equals the maximum, so the size is fixed.
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{300, 456, 210, 244}));
    EXPECT_FALSE(panel.isResizable());
    EXPECT_EQ(panel.minimumSize(), QSize(210, 244));
    EXPECT_EQ(panel.maximumSize(), QSize(210, 244));

    // The answer phase: the answer's size, resizable.
    controller->session().setPhase(PanelPhase::response);
    // The frame reports the answer's target at once, before the animation ends, and 340 + 360 =
    // 700 keeps the top edge where it was.
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{300, 340, 380, 360}));
    finishFrameChange(*controller);
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{300, 340, 380, 360}));
    EXPECT_TRUE(panel.isResizable());
    EXPECT_EQ(panel.minimumSize(), QSize(380, 360));
    EXPECT_EQ(panel.maximumSize(), QSize(1440, 875)) << "1900 by 1800 fitted to the visible frame";

    controller->session().setPhase(PanelPhase::promptList);
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{300, 456, 210, 244}));
    EXPECT_FALSE(panel.isResizable());

    // Seven or more prompts: the list stops growing at 300.
    QList<assistant::CustomPrompt> many = environment.settings.customPrompts();
    // Doubling the five prompts to ten asks for more height than the cap, so the frame is 300 high
    // with its bottom at 700 - 300 = 400.
    many += many;
    environment.settings.setCustomPrompts(many);
    auto tall = shownAt(800, 700);
    EXPECT_EQ(*tall->panelFrame(), (GlobalRect{800, 400, 210, 300}));
}

TEST_F(FloatingPanelControllerTest, PhaseChangesGrowAndShrinkThePanelInAFifthOfASecond) {
    auto controller = shownAt(300, 700);
    KeyablePanel& panel = *controller->panel();
    const QRect list = panel.geometry();

    // Follows the panel's frame until the change ends; gives how long it took.
    QList<QRect> frames;
    // Samples the geometry every 10 ms while the frame animates, giving up after 3 s so that a
    // stuck animation cannot hang the test.
    const auto follow = [&] {
        QElapsedTimer clock;
        clock.start();
        frames = {panel.geometry()};
        while (panel.isAnimatingFrame() && clock.elapsed() < 3000) {
            QTest::qWait(10);
            frames.append(panel.geometry());
        }
        return clock.elapsed();
    };

    controller->session().setPhase(PanelPhase::response);
    // Right after the phase change the widget still has the list's geometry, while targetGeometry
    // already holds the end frame.
    EXPECT_EQ(panel.geometry(), list) << "the change starts from where the panel stands";
    const QRect answer = panel.targetGeometry();
    EXPECT_EQ(answer.size(), QSize(380, 360));
    const qint64 growing = follow();
    // These bounds sit around a fifth of a second and leave room for a slow machine.
    EXPECT_GE(growing, 150);
    EXPECT_LE(growing, 1000);
    EXPECT_EQ(panel.geometry(), answer);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const QRect& frame) {
        return frame.width() > list.width() && frame.width() < answer.width();
    })) << "sizes on the way";
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [&](const QRect& frame) {
        // top() is Qt's y-down top, so this checks that the top edge holds on every sampled frame.
        return frame.top() == list.top();
    })) << "the top edge stays";
    EXPECT_EQ(panel.minimumSize(), QSize(380, 360)) << "the limits hold once it ends";

    controller->session().setPhase(PanelPhase::promptList);
    const qint64 shrinking = follow();
    EXPECT_GE(shrinking, 150);
    EXPECT_EQ(panel.geometry(), list);
    // Back in the list phase, the limits fix the size again.
    EXPECT_EQ(panel.minimumSize(), list.size());
    EXPECT_EQ(panel.maximumSize(), list.size());
}

TEST_F(FloatingPanelControllerTest, ChoosingAPromptGrowsThePanelAndBackShrinksIt) {
    auto controller = shownAt(300, 700);
    PresetPromptView& view = *controller->view();
    view.model().choosePrompt(environment.settings.customPrompts().front());
    EXPECT_EQ(controller->session().phase(), PanelPhase::response);
    // Choosing a prompt moves the session to the answer phase, and that alone resizes the panel.
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{300, 340, 380, 360}));

    QTest::mouseClick(testsupport::part<CapsuleButton>(view, "backButton"), Qt::LeftButton);
    EXPECT_EQ(controller->session().phase(), PanelPhase::promptList);
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{300, 456, 210, 244}));
}

TEST_F(FloatingPanelControllerTest, AnswerPanelNearTheBottomGrowsOnlyAsFarAsTheScreen) {
    // A top of 250 with a height of 360 would put the bottom at -110, and 1300 + 380 passes 1440.
    // The frame is therefore moved to y 0 and x 1440 - 380 = 1060.
    auto controller = shownAt(1300, 250);
    controller->session().setPhase(PanelPhase::response);
    // Top edge 250 would leave it hanging below the screen: it is pulled up and left onto it.
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{1060, 0, 380, 360}));
}

TEST_F(FloatingPanelControllerTest, UserResizeOfTheAnswerPanelIsRememberedForTheNextPanel) {
    auto first = shownAt(300, 800);
    first->session().setPhase(PanelPhase::response);
    finishFrameChange(*first);
    // Qt's y grows downward, so +40 makes the panel taller: 380 + 120 by 360 + 40. The top stays
    // at 800, so y becomes 400, and the new size is written to the defaults.
    dragCorner(*first->panel(), {120, 40});
    EXPECT_EQ(*first->panelFrame(), (GlobalRect{300, 400, 500, 400}));
    EXPECT_EQ(environment.defaults.number("responsePanelWidth"), 500);
    EXPECT_EQ(environment.defaults.number("responsePanelHeight"), 400);

    auto second = shownAt(600, 800);
    second->session().setPhase(PanelPhase::response);
    // The second panel takes the stored size straight away, before its animation ends.
    EXPECT_EQ(*second->panelFrame(), (GlobalRect{600, 400, 500, 400}));
    finishFrameChange(*second);

    // No smaller than the least answer size.
    dragCorner(*second->panel(), {-400, -400});
    // The size is clamped to 380 by 360 with the top still at 800, so y is 440, and the clamped
    // width replaces the stored one.
    EXPECT_EQ(*second->panelFrame(), (GlobalRect{600, 440, 380, 360}));
    EXPECT_EQ(environment.defaults.number("responsePanelWidth"), 380);
}

TEST_F(FloatingPanelControllerTest, PromptListCannotBeResizedAndStoresNoSize) {
    auto controller = shownAt(300, 700);
    // A point two in from the list's bottom-right corner either hits nothing or hits a child
    // without the resize cursor.
    QWidget* corner = controller->panel()->childAt(208, 242);
    EXPECT_TRUE(corner == nullptr || corner->cursor().shape() != Qt::SizeFDiagCursor);
    EXPECT_EQ(environment.defaults.number("responsePanelWidth"), std::nullopt);
}

TEST_F(FloatingPanelControllerTest, StoredSizeLargerThanTheScreenOpensAtTheVisibleFrame) {
    // A stored size larger than the screen is fitted to the 1440 by 875 visible frame, and the
    // panel is placed at its origin.
    environment.defaults.setNumber("responsePanelWidth", 2000);
    environment.defaults.setNumber("responsePanelHeight", 2000);
    auto controller = shownAt(300, 700);
    controller->session().setPhase(PanelPhase::response);
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{0, 0, 1440, 875}));
}

TEST_F(FloatingPanelControllerTest, PinnedPanelsFloatAndStayWhileTheApplicationIsInactive) {
    auto controller = shownAt(300, 700);
    KeyablePanel& panel = *controller->panel();
    EXPECT_FALSE(panel.isFloatingLevel());
    EXPECT_TRUE(panel.hidesOnDeactivate());

    // applicationActivationChanged is called directly here, in place of a real change of the
    // active application.
    panel.applicationActivationChanged(false);
    EXPECT_FALSE(panel.isVisible()) << "unpinned: hidden while another program is active";
    panel.applicationActivationChanged(true);
    EXPECT_TRUE(panel.isVisible());

    // Pinning raises the window level without hiding the window, and flags it to stay on top for
    // the window system.
    controller->session().setPinState(PinState::pinned);
    EXPECT_TRUE(panel.isFloatingLevel());
    EXPECT_FALSE(panel.hidesOnDeactivate());
    EXPECT_TRUE(panel.isVisible()) << "changing the level keeps the panel shown";
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << "told to the window system";
    panel.applicationActivationChanged(false);
    EXPECT_TRUE(panel.isVisible()) << "pinned: stays";

    controller->session().setPinState(PinState::unpinned);
    EXPECT_FALSE(panel.isFloatingLevel());
    panel.applicationActivationChanged(false);
    EXPECT_FALSE(panel.isVisible());
    // Pinned while hidden comes back at once.
    controller->session().setPinState(PinState::pinned);
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(FloatingPanelControllerTest, ClosingTwiceTellsTheOwnerOnce) {
    auto controller = shownAt(300, 700);
    const QUuid id = controller->session().id();
    QPointer<KeyablePanel> panel = controller->panel();
    // The second close must do nothing: one notification in all, and neither panel nor window
    // left.
    controller->close();
    controller->close();
    EXPECT_EQ(closed, QList<QUuid>{id});
    EXPECT_TRUE(controller->session().isClosed());
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(controller->session().window(), nullptr);
    // The QPointer is null right after close, so the panel was destroyed and not just hidden.
    EXPECT_TRUE(panel.isNull());
    // Closed for good: showing again brings no panel back.
    controller->show({300, 700}, std::nullopt);
    EXPECT_EQ(controller->panel(), nullptr);

    // Changes after the close reach no panel.
    controller->session().setPhase(PanelPhase::response);
    // These calls pass only if they leave the destroyed panel untouched.
    environment.screens.setScreens({paneltest::kScreen});
}

TEST_F(FloatingPanelControllerTest, OwnerMayDropTheControllerFromItsCloseHandler) {
    auto session = std::make_unique<assistant::PanelSession>(
        QUuid::createUuid(), "selected", std::make_unique<assistant::AIService>(environment.network));
    // The callback drops the only strong reference, so the controller can be destroyed during its
    // own close.
    std::shared_ptr<FloatingPanelController> owner;
    int closes = 0;
    owner = std::make_shared<FloatingPanelController>(
        std::move(session), assistant::PanelPreferencesStore(environment.defaults), assistant::PanelGeometryService{},
        environment.screens, environment.settings, [&](const QUuid&) {
            ++closes;
            owner.reset();
        });
    owner->show({500, 500}, std::nullopt);
    // The QPointer turns null once the controller, a QObject, is destroyed.
    QPointer<FloatingPanelController> watched(owner.get());

    // close is called through a raw pointer so that no shared_ptr copy keeps the controller alive
    // during the call.
    FloatingPanelController* raw = owner.get();
    raw->close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(watched.isNull()) << "released once its close has returned";
}

TEST_F(FloatingPanelControllerTest, PanelDraggedHalfOffTheScreenComesBackAfterTheMoves) {
    auto controller = shownAt(300, 700);
    controller->session().setPhase(PanelPhase::response);
    finishFrameChange(*controller);
    KeyablePanel& panel = *controller->panel();
    // 200 of its 380 points past the right edge.
    panel.move(panel.x() + 1440 - 300 - 180, panel.y());
    // Moving by 960 takes x from 300 to 1260, and the frame follows at once; 1260 + 380 = 1640 is
    // 200 past 1440.
    EXPECT_EQ(controller->panelFrame()->x, 1260);
    // Once the moves stop, the panel is brought back to 1440 - 380 = 1060 with its y unchanged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->panelFrame()->x == 1440 - 380; }, 5000));
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{1060, 340, 380, 360}));
}

TEST_F(FloatingPanelControllerTest, PanelOfAScreenThatWentAwayMovesToTheNearestOne) {
    const platform::ScreenDescription left{"left", {0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const platform::ScreenDescription right{"right", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}};
    environment.screens.setScreens({left, right});
    auto controller = shownAt(2600, 900);
    // The panel opens on the right screen: a top of 900 gives a bottom of 656.
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{2600, 656, 210, 244}));

    environment.screens.setScreens({left});
    // With the right screen gone, the panel moves onto the left one. Its right edge lands at 1440
    // and its top at the visible frame's 875, so y is 875 - 244 = 631.
    EXPECT_EQ(*controller->panelFrame(), (GlobalRect{1440 - 210, 631, 210, 244}));
}

// How far the end of the answer lies below the bottom edge of the answer area: 0 while its last
// line is in view.
int answerEndHiddenBy(PresetPromptView& view) {
    QWidget* viewport = testsupport::part<QScrollArea>(view, "scrollArea")->viewport();
    auto* answer = testsupport::part<StreamingMarkdownContentView>(view, "answerView");
    // Starts from the bottom of the answer view itself, in viewport coordinates.
    int end = answer->mapTo(viewport, QPoint(0, answer->height())).y();
    if (MarkdownBlockView* blocks = answer->blockView()) {
        for (int i = 0; i < blocks->textBlockCount(); ++i) {
            const QRectF rect = blocks->textBlockRect(i);
            // A text block can reach below the view's own height, so the lowest bottom among the
            // non-empty blocks is used.
            if (!rect.isEmpty()) end = std::max(end, blocks->mapTo(viewport, rect.bottomLeft().toPoint()).y());
        }
    }
    // Returns the distance past the viewport's bottom edge, or 0 when the end lies within it.
    return std::max(0, end - viewport->height());
}

// However fast the answer arrives, the panel of the answer's size ends with its last line in view:
// with no pause long enough for a snapshot, the switch from the streamed plain text to the final
// rendered answer keeps to the end; with pauses, every snapshot does.
TEST_F(FloatingPanelControllerTest, AStreamedAnswerEndsWithItsLastLineInView) {
    // Headings over paragraphs that wrap: the heights of the blocks not yet laid out are estimates.
    QString sections;
    for (int i = 1; i <= 16; ++i) {
        sections += "## Section " + QString::number(i) + "\n\nWhat section " + QString::number(i) +
                    " says, in a sentence or two that wrap over more than one line of the panel.\n\n";
    }
    // A list of items with lists inside, whose lines wrap.
    QString nested;
    for (int i = 1; i <= 12; ++i) {
        const QString n = QString::number(i);
        nested += "- Step " + n + ": what to do first, in words that wrap over the width of the panel.\n" +
                  "  - Detail " + n + ".1, which says a little more about it than fits on one line\n" + "  - Detail " +
                  n + ".2, short\n" + "    - Note " + n +
                  ".2.1, deeper still, and long enough to wrap in the panel too\n";
    }
    // answer refers to the strings built above, which outlive the array.
    const struct {
        const char* what;
        const QString& answer;
        int chunk;
        std::chrono::milliseconds pause;
    } cases[] = {
        {"sections, 96 characters every 30 ms", sections, 96, std::chrono::milliseconds(30)},
        {"sections, 520 characters every 100 ms", sections, 520, std::chrono::milliseconds(100)},
        {"nested list, 200 characters every 5 ms", nested, 200, std::chrono::milliseconds(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString& answer = c.answer;
        testsupport::ScriptedResponse stream = testsupport::ScriptedResponse::eventStream();
        // Each piece of up to chunk characters is sent as one delta followed by the pause; mid
        // gives a shorter last piece.
        for (qsizetype at = 0; at < answer.size(); at += c.chunk) {
            stream.data(testsupport::delta("content", answer.mid(at, c.chunk))).delay(c.pause);
        }
        auto controller = answered(stream.done());
        PresetPromptView& view = *controller->view();
        QScrollBar* bar = testsupport::part<QScrollArea>(view, "scrollArea")->verticalScrollBar();
        // The panel ends at the smallest answer size, 380 by 360.
        EXPECT_EQ(controller->panel()->size(), QSize(380, 360));
        EXPECT_GT(bar->maximum(), 0) << "the answer is taller than the panel";
        EXPECT_EQ(answerEndHiddenBy(view), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        // Closing the controller means the next case starts with a single panel.
        controller->close();
    }
}

// A reply that lands whole while the panel grows from the list's size to the answer's is laid out at
// each width the growth passes through: once the panel stands, the answer's last line is whole at
// the bottom of the area and no empty range lies below it.
TEST_F(FloatingPanelControllerTest, AReplyThatLandsWholeWhileThePanelGrowsEndsInView) {
    const QString line =
        "A line of about a hundred characters, which says a little and wraps in the panel at its width.";
    QString quote;
    QString item = "- " + line + "\n";
    QString paragraph;
    QString withFootnote;
    QString numbered;
    for (int i = 0; i < 30; ++i) {
        quote += "> " + line + "\n";
        // Only the first line carries the list marker; the rest are indented two spaces as
        // continuation lines of the same item.
        item += i > 0 ? "  " + line + "\n" : QString();
        paragraph += line + " ";
    }
    for (int i = 0; i < 12; ++i) withFootnote += "A sentence with a note.[^1] " + line + "\n\n";
    withFootnote += "[^1]: The footnote text.\n";
    // Sub-bullets indented three spaces: items 10–12 take them for lists of their own.
    for (int i = 1; i <= 12; ++i) numbered += QString("%1. Step %1\n   - first\n   - second\n").arg(i);
    numbered += "\nA short paragraph.\n";
    // Every quote line has the same length, so two thirds of the characters make exactly 20 whole
    // lines.
    const struct {
        const char* what;
        QString answer;
    } cases[] = {
        {"a quote of 30 lines", quote},
        {"a quote of 20 lines", quote.left(quote.size() * 2 / 3)},
        {"one list item of 30 lines", item},
        {"the quote, then a paragraph", quote + "\nAfter the quote.\n"},
        {"the quote, then a nested quote", quote + ">\n> > " + line + "\n"},
        {"one paragraph of 30 sentences", paragraph},
        {"a footnote line last", withFootnote},
        {"numbered items, some of whose sub-bullets are lists of their own", numbered},
    };
    // Both delays are run so that the reply lands at different points of the panel's growth.
    for (const std::chrono::milliseconds wait : {std::chrono::milliseconds(0), std::chrono::milliseconds(60)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << wait.count() << " ms after the request");
            auto controller = answered(testsupport::ScriptedResponse::eventStream()
                                           .delay(wait)
                                           .data(testsupport::delta("content", c.answer))
                                           .done());
            PresetPromptView& view = *controller->view();
            QScrollBar* bar = testsupport::part<QScrollArea>(view, "scrollArea")->verticalScrollBar();
            ASSERT_NE(testsupport::part<StreamingMarkdownContentView>(view, "answerView")->blockView(), nullptr);
            MarkdownBlockView& blocks =
                *testsupport::part<StreamingMarkdownContentView>(view, "answerView")->blockView();
            // The height must equal heightForWidth at the current width, so the last layout used
            // the final width and not one passed on the way.
            EXPECT_EQ(blocks.height(), blocks.heightForWidth(blocks.width())) << "the height laid out at its width";
            EXPECT_EQ(answerEndHiddenBy(view), 0);
            EXPECT_EQ(bar->value(), bar->maximum());
            controller->close();
        }
    }
}

}  // namespace
}  // namespace ui
