// Floating panels under a real window manager (openbox), with and without a compositor: what the
// desktop does to them, and what they tell it.
#include "assistant/chat/AIService.h"
#include "assistant/panel/PanelSession.h"
#include "assistant/ui/panel/FloatingPanelController.h"
#include "assistant/ui/panel/FloatingPanelManager.h"
#include "assistant/ui/panel/KeyablePanel.h"
#include "assistant/ui/panel/PresetPromptView.h"
#include "tests/support/platform/InMemoryGlobalClickMonitor.h"

#include "tests/assistant/ui/panel/PanelTestSupport.h"
#include "tests/platform/x11/DesktopSession.h"
#include "tests/platform/x11/X11TestFixture.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

// Last: Xlib's macros clash with names in the headers above.
#include "tests/platform/x11/ForeignX11Client.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace ui {
namespace {

using platform::testing::DesktopSession;
using platform::testing::XTestDriver;

class PanelDesktopX11Test : public platform::testing::X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        desktop = std::make_unique<DesktopSession>();
        ASSERT_TRUE(desktop->isRunning());
        paintRootWhite();
        manager = std::make_unique<FloatingPanelManager>(environment.services(), environment.screens, clicks);
    }

    void TearDown() override {
        manager.reset();
        desktop.reset();
    }

    /// Opens a panel and waits until it has the keyboard.
    FloatingPanelController& open(assistant::GlobalPoint pointer = {700, 600}) {
        const QUuid id = manager->show(pointer, "text");
        FloatingPanelController* controller = manager->controller(id);
        EXPECT_TRUE(waitUntil([&] { return controller->panel()->isActiveWindow(); }));
        return *controller;
    }

    /// A white desktop behind the windows, so that what a panel leaves uncovered shows.
    static void paintRootWhite() {
        Display* display = XOpenDisplay(nullptr);
        XSetWindowBackground(display, DefaultRootWindow(display), WhitePixel(display, DefaultScreen(display)));
        XClearWindow(display, DefaultRootWindow(display));
        XSync(display, False);
        XCloseDisplay(display);
    }

    /// The colour on the screen at `point` (root coordinates).
    static QColor screenColour(QPoint point) {
        Display* display = XOpenDisplay(nullptr);
        XImage* image = XGetImage(display, DefaultRootWindow(display), point.x(), point.y(), 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        XCloseDisplay(display);
        return QColor((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
    }

    paneltest::PanelEnvironment environment;
    platform::InMemoryGlobalClickMonitor clicks;
    std::unique_ptr<DesktopSession> desktop;
    std::unique_ptr<FloatingPanelManager> manager;
    XTestDriver driver;
};

/// How the user asks the window manager to close a panel.
enum class CloseBy { altF4, taskbar };

class PanelClosedByTheWindowManager : public PanelDesktopX11Test, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(PanelClosedByTheWindowManager, ClosesAsTheProgramClosesIt) {
    environment.server.enqueue(testsupport::ScriptedResponse::eventStream()
                                   .data(R"({"choices":[{"delta":{"content":"partial"}}]})")
                                   .hold()
                                   .done());
    FloatingPanelController& first = open();
    const assistant::GlobalRect firstFrame = *first.panelFrame();
    QPointer<assistant::AIService> client(&first.session().aiService());
    first.view()->model().choosePrompt(environment.settings.customPrompts().front());
    ASSERT_TRUE(waitUntil([&] { return client->responseText() == "partial"; }));
    ASSERT_TRUE(waitUntil([&] { return !first.panel()->isAnimatingFrame(); }));

    const WId window = first.panel()->winId();
    if (GetParam() == CloseBy::altF4) {
        driver.chord({XK_Alt_L, XK_F4});
    } else {
        DesktopSession::requestClose(window);
    }
    ASSERT_TRUE(waitUntil([&] { return manager->controllers().isEmpty(); })) << "the manager forgets the panel";
    EXPECT_TRUE(client.isNull()) << "its session and chat client are gone, the request with them";
    EXPECT_FALSE(manager->isWatchingOutsideClicks());

    // The next panel at the same pointer takes the spot again rather than cascading past a ghost.
    FloatingPanelController& next = open();
    EXPECT_EQ(next.panelFrame()->origin(), firstFrame.origin());
    environment.server.release();
}

INSTANTIATE_TEST_SUITE_P(AltF4AndTaskbar, PanelClosedByTheWindowManager,
                         ::testing::Values(CloseBy::altF4, CloseBy::taskbar));

TEST_F(PanelDesktopX11Test, UnpinnedPanelMovesWhenItsBackgroundIsDragged) {
    FloatingPanelController& controller = open();
    KeyablePanel& panel = *controller.panel();
    ASSERT_TRUE(panel.hidesOnDeactivate()) << "an unpinned panel";
    const QRect before = panel.geometry();

    // Beside the model chip at the top of the list: background.
    const QPoint grip = before.topLeft() + QPoint(20, 10);
    driver.movePointer(grip.x(), grip.y());
    settle();
    driver.button(1, true);
    for (int step = 1; step <= 10; ++step) {
        driver.movePointer(grip.x() + 6 * step, grip.y() + 4 * step);
        QTest::qWait(20);
    }
    driver.button(1, false);
    settle();

    EXPECT_TRUE(panel.isVisible()) << "the panel stays through the drag";
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_TRUE(waitUntil([&] { return panel.geometry().topLeft() == before.topLeft() + QPoint(60, 40); }))
        << "moved from " << before.x() << "," << before.y() << " to " << panel.geometry().x() << ","
        << panel.geometry().y();
    EXPECT_EQ(manager->controllers().size(), 1);
}

TEST_F(PanelDesktopX11Test, PanelsAreToolWindowsThatNoTaskbarOrPagerLists) {
    FloatingPanelController& controller = open();
    KeyablePanel& panel = *controller.panel();
    const QStringList wanted{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    const auto listed = [&] {
        const QStringList states = DesktopSession::netWmState(panel.winId());
        return std::all_of(wanted.begin(), wanted.end(), [&](const QString& state) { return states.contains(state); });
    };
    EXPECT_TRUE(waitUntil(listed)) << DesktopSession::netWmState(panel.winId()).join(' ').toStdString();

    // Hidden while another program has the keyboard and shown again: still kept out.
    Display* display = XOpenDisplay(nullptr);
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    ASSERT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
    panel.applicationActivationChanged(true);
    ASSERT_TRUE(waitUntil([&] { return panel.isVisible(); }));
    EXPECT_TRUE(waitUntil(listed)) << DesktopSession::netWmState(panel.winId()).join(' ').toStdString();
}

TEST_F(PanelDesktopX11Test, WithoutACompositorTheCornersAreCutAway) {
    ASSERT_FALSE(DesktopSession::compositorRuns());
    FloatingPanelController& controller = open();
    KeyablePanel& panel = *controller.panel();
    EXPECT_TRUE(panel.cutsCornersWithMask());
    settle();
    const QRect frame = panel.geometry();
    // The desktop shows through the very corners as it does beside the panel; the panel's dark
    // backdrop covers the rest.
    const QColor desktopColour = screenColour(frame.topLeft() - QPoint(4, 4));
    EXPECT_EQ(screenColour(frame.topLeft() + QPoint(1, 1)), desktopColour);
    EXPECT_EQ(screenColour(frame.bottomRight() - QPoint(1, 1)), desktopColour);
    EXPECT_LT(screenColour(frame.topLeft() + QPoint(16, frame.height() / 2)).lightness(), 80);

    // Grown to an answer, the corners are cut at the new size.
    controller.session().setPhase(assistant::PanelPhase::response);
    ASSERT_TRUE(waitUntil([&] { return !panel.isAnimatingFrame(); }));
    settle();
    EXPECT_EQ(screenColour(panel.geometry().bottomRight() - QPoint(1, 1)), desktopColour);
}

TEST_F(PanelDesktopX11Test, WithACompositorTheCornersAreBlendedAndThePanelCastsAShadow) {
    ASSERT_TRUE(desktop->startCompositor());
    FloatingPanelController& controller = open();
    KeyablePanel& panel = *controller.panel();
    EXPECT_FALSE(panel.cutsCornersWithMask());
    ASSERT_TRUE(panel.hasShadow());
    settle();

    // The panel keeps its place and size; the window around it holds the shadow.
    const QRect frame = panel.frame();
    EXPECT_EQ(frame.size(), QSize(210, 244));
    EXPECT_EQ(panel.geometry(), frame.marginsAdded(QMargins(KeyablePanel::kShadowMargin, KeyablePanel::kShadowMargin,
                                                            KeyablePanel::kShadowMargin, KeyablePanel::kShadowMargin)));

    const QColor desktopColour = screenColour(panel.geometry().topLeft() - QPoint(10, 10));
    const QColor underTheEdge = screenColour(QPoint(frame.center().x(), frame.bottom() + 3));
    const QColor farOut = screenColour(QPoint(frame.center().x(), panel.geometry().bottom() - 1));
    EXPECT_LT(underTheEdge.lightness(), desktopColour.lightness() - 20) << "a shadow just below the panel";
    EXPECT_GT(farOut.lightness(), underTheEdge.lightness()) << "fading away from it";
    // The corner's translucent pixels are blended with what lies behind: never black.
    EXPECT_GT(screenColour(frame.topLeft() + QPoint(1, 1)).lightness(), desktopColour.lightness() / 2);
    EXPECT_LT(screenColour(frame.topLeft() + QPoint(16, frame.height() / 2)).lightness(),
              desktopColour.lightness() / 2);

    // Clicks on the shadow reach what lies behind: the window takes input only over the panel.
    Display* display = XOpenDisplay(nullptr);
    int count = 0, ordering = 0;
    XRectangle* input = XShapeGetRectangles(display, panel.winId(), ShapeInput, &count, &ordering);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(QRect(input[0].x, input[0].y, input[0].width, input[0].height),
              QRect(QPoint(KeyablePanel::kShadowMargin, KeyablePanel::kShadowMargin), frame.size()));
    XFree(input);
    XCloseDisplay(display);

    // Grown to an answer, the frame grows and the shadow with it.
    controller.session().setPhase(assistant::PanelPhase::response);
    ASSERT_TRUE(waitUntil([&] { return !panel.isAnimatingFrame(); }));
    EXPECT_TRUE(waitUntil([&] { return panel.frame().size() == QSize(380, 360); }))
        << panel.frame().width() << " x " << panel.frame().height();
    EXPECT_EQ(panel.frame().topLeft(), frame.topLeft());
}

}  // namespace
}  // namespace ui
