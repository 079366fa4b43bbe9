#include "platform/x11/QtScreenService.h"
#include "platform/x11/X11AccessibilityCheck.h"

#include <QGuiApplication>
#include <QScreen>

#include "X11TestFixture.h"

#include "ForeignX11Client.h"

namespace platform::testing {
namespace {

using X11ScreenTest = X11Test;

TEST_F(X11ScreenTest, PrimaryScreenStartsAtTheOriginAndThePointerIsReadYUp) {
    QtScreenService service;
    const QList<ScreenDescription> screens = service.screens();
    ASSERT_FALSE(screens.isEmpty());
    const QRect qtPrimary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(screens.first().frame, (GlobalRect{0, 0, double(qtPrimary.width()), double(qtPrimary.height())}));
    ASSERT_TRUE(service.mainScreen().has_value());
    EXPECT_EQ(service.mainScreen()->frame, screens.first().frame);

    XTestDriver driver;
    driver.movePointer(qtPrimary.x() + 100, qtPrimary.y() + 200);
    EXPECT_TRUE(waitUntil([&] {
        return service.pointerLocation() == GlobalPoint{100, double(qtPrimary.height() - 200)};
    }));
    // The way back lands on the same Qt point.
    EXPECT_EQ(service.coordinates().toQt(service.pointerLocation()), QPointF(qtPrimary.x() + 100, qtPrimary.y() + 200));
}

using X11AccessibilityCheckTest = X11Test;

TEST_F(X11AccessibilityCheckTest, TrustedWithTheServerAndItsExtensionsNotWithoutAServer) {
    EXPECT_TRUE(X11AccessibilityCheck().isProcessTrusted());
    EXPECT_FALSE(X11AccessibilityCheck(":4711").isProcessTrusted());
}

}  // namespace
}  // namespace platform::testing
