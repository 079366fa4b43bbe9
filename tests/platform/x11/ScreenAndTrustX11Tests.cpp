/*
 * Tests of the Qt screen service and of the accessibility check. Screen frames come out in a Y-up
 * global space with the primary screen at the origin, and the service's coordinates convert them
 * back to Qt's; the pointer location is checked after XTest moves the pointer. TwoMonitors splits
 * the display through RandR for as long as it lives, so the service's change signal can be watched
 * both when the second screen appears and when it goes away. The accessibility check must pass on
 * the running server and fail for a display that has no server.
 */
#include "platform/x11/QtScreenService.h"
#include "platform/x11/X11AccessibilityCheck.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include "X11TestFixture.h"

#include "ForeignX11Client.h"

#include <X11/extensions/Xrandr.h>

namespace platform::testing {
namespace {

using X11ScreenTest = X11Test;

TEST_F(X11ScreenTest, PrimaryScreenStartsAtTheOriginAndThePointerIsReadYUp) {
    QtScreenService service;
    const QList<ScreenDescription> screens = service.screens();
    ASSERT_FALSE(screens.isEmpty());
    const QRect qtPrimary = QGuiApplication::primaryScreen()->geometry();
    // The primary frame keeps Qt's size but starts at the origin, whatever the primary's position
    // in Qt's space.
    EXPECT_EQ(screens.first().frame, (GlobalRect{0, 0, double(qtPrimary.width()), double(qtPrimary.height())}));
    ASSERT_TRUE(service.mainScreen().has_value());
    EXPECT_EQ(service.mainScreen()->frame, screens.first().frame);

    XTestDriver driver;
    // Y-up reading: 200 down from the primary's top reads as height − 200, for example 880 on a
    // screen 1080 tall.
    driver.movePointer(qtPrimary.x() + 100, qtPrimary.y() + 200);
    EXPECT_TRUE(waitUntil([&] {
        return service.pointerLocation() == GlobalPoint{100, double(qtPrimary.height() - 200)};
    }));
    // The way back lands on the same Qt point.
    EXPECT_EQ(service.coordinates().toQt(service.pointerLocation()), QPointF(qtPrimary.x() + 100, qtPrimary.y() + 200));
}

/// Splits the display into two monitors through RandR for as long as it lives: "ZARVO-A", the
/// primary, on the left half (the full height), and "ZARVO-B", only `kRightHeight` tall, on the
/// right half, both at the top of the root window.
class TwoMonitors {
public:
    // Shorter than the display, so the right monitor's bottom edge differs from the left's in the
    // Y-up space.
    static constexpr int kRightHeight = 600;

    // XOpenDisplay(nullptr) opens a connection of its own to $DISPLAY; the monitors are set
    // through it and deleted through it in the destructor.
    explicit TwoMonitors(const QSize& display) : display_(XOpenDisplay(nullptr)) {
        Window root = DefaultRootWindow(display_);
        XRRScreenResources* resources = XRRGetScreenResources(display_, root);
        // Integer half: a width of 1921 gives 960 for the left monitor and 961 for the right.
        const int half = display.width() / 2;
        // Room for one output, which is given the screen's first output; the right monitor is
        // allocated with no outputs.
        XRRMonitorInfo* left = XRRAllocateMonitor(display_, 1);
        left->name = XInternAtom(display_, "ZARVO-A", False);
        left->primary = True;
        left->x = 0, left->y = 0, left->width = half, left->height = display.height();
        left->mwidth = 250, left->mheight = 280;
        left->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display_, root, left);
        XRRMonitorInfo* right = XRRAllocateMonitor(display_, 0);
        right->name = XInternAtom(display_, "ZARVO-B", False);
        right->x = half, right->y = 0, right->width = display.width() - half, right->height = kRightHeight;
        right->mwidth = 250, right->mheight = 160;
        XRRSetMonitor(display_, root, right);
        // XSync makes sure the server holds both monitors before the test starts waiting for Qt to
        // see them.
        XSync(display_, False);
        XFree(left);
        XFree(right);
        XRRFreeScreenResources(resources);
    }

    // Monitors are deleted by their name atoms, the right one first, and synced before the
    // connection closes.
    ~TwoMonitors() {
        XRRDeleteMonitor(display_, DefaultRootWindow(display_), XInternAtom(display_, "ZARVO-B", False));
        XRRDeleteMonitor(display_, DefaultRootWindow(display_), XInternAtom(display_, "ZARVO-A", False));
        XSync(display_, False);
        XCloseDisplay(display_);
    }

private:
    Display* display_;
};

TEST_F(X11ScreenTest, TwoScreensAreListedPrimaryFirstInYUpAndTheirChangesAnnounced) {
    QtScreenService service;
    QSignalSpy changes(&service, &ScreenService::screenParametersChanged);
    // The size of the whole display, read before the split.
    const QSize whole = QGuiApplication::primaryScreen()->virtualSize();
    {
        TwoMonitors monitors(whole);
        // Qt learns of the new monitors from its event loop, so the test waits for two screens
        // instead of checking at once.
        ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 2; }));
        EXPECT_GT(changes.count(), 0);

        // Same integer halving as TwoMonitors, so a width of 1920 gives 960.0 on both sides.
        const double half = whole.width() / 2;
        const double height = whole.height();
        const QList<ScreenDescription> screens = service.screens();
        ASSERT_EQ(screens.size(), 2);
        EXPECT_EQ(screens[0].name, "ZARVO-A");
        EXPECT_EQ(screens[0].frame, (GlobalRect{0, 0, half, height}));
        EXPECT_EQ(screens[1].name, "ZARVO-B");
        // Tops aligned in Qt's space: the shorter screen's bottom edge is higher up.
        EXPECT_EQ(screens[1].frame, (GlobalRect{half, height - TwoMonitors::kRightHeight, whole.width() - half,
                                                double(TwoMonitors::kRightHeight)}));
        // Each Qt screen is found by name, and each frame converted back must equal that screen's
        // Qt geometry.
        for (const ScreenDescription& screen : screens) {
            const QScreen* qtScreen = nullptr;
            for (const QScreen* candidate : QGuiApplication::screens()) {
                if (candidate->name() == screen.name) qtScreen = candidate;
            }
            ASSERT_NE(qtScreen, nullptr);
            EXPECT_EQ(service.coordinates().toQt(screen.frame), QRectF(qtScreen->geometry()));
        }

        XTestDriver driver;
        // 10 right of the split and 20 down lands on the right monitor; y is measured from the
        // whole display's height, so 1080 gives 1060.
        driver.movePointer(int(half) + 10, 20);
        EXPECT_TRUE(waitUntil([&] { return service.pointerLocation() == GlobalPoint{half + 10, height - 20}; }));
        // Cleared so that the count checked after the block ends can only come from removing the
        // monitors.
        changes.clear();
    }
    // Leaving the block destroyed TwoMonitors, which deleted both monitors.
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 1; }));
    EXPECT_GT(changes.count(), 0);
}

using X11AccessibilityCheckTest = X11Test;

TEST_F(X11AccessibilityCheckTest, TrustedWithTheServerAndItsExtensionsNotWithoutAServer) {
    EXPECT_TRUE(X11AccessibilityCheck().isProcessTrusted());
    // A display name with no server behind it must not count as trusted.
    EXPECT_FALSE(X11AccessibilityCheck(":4711").isProcessTrusted());
}

}  // namespace
}  // namespace platform::testing
