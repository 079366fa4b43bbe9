#include "platform/GlobalCoordinates.h"

#include "tests/support/platform/InMemoryScreenService.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Two screens side by side in Qt's space: a 1440x900 primary whose top-left is (0, 0), and a
// taller 1920x1200 screen to its left whose top edge lies 300 above the primary's.
const QRectF kPrimaryQt(0, 0, 1440, 900);
const QRectF kLeftQt(-1920, -300, 1920, 1200);

TEST(GlobalCoordinateConverter, PrimaryScreenHasItsBottomLeftCornerAtTheOrigin) {
    const GlobalCoordinateConverter converter(kPrimaryQt);
    EXPECT_EQ(converter.fromQt(kPrimaryQt), (GlobalRect{0, 0, 1440, 900}));
    EXPECT_EQ(converter.fromQt(kLeftQt), (GlobalRect{-1920, 0, 1920, 1200}));
    // The primary's top-left pixel is high up; a point 10 below it in Qt is 10 less in y here.
    EXPECT_EQ(converter.fromQt(QPointF(0, 0)), (GlobalPoint{0, 900}));
    EXPECT_EQ(converter.fromQt(QPointF(5, 10)), (GlobalPoint{5, 890}));
    EXPECT_EQ(converter.fromQt(QPointF(-1920, 900)), (GlobalPoint{-1920, 0}));
}

TEST(GlobalCoordinateConverter, PrimaryAwayFromQtsOriginStillStartsAtZero) {
    // The primary screen to the right of and below another one.
    const QRectF primary(1920, 180, 1440, 900);
    const GlobalCoordinateConverter converter(primary);
    EXPECT_EQ(converter.fromQt(primary), (GlobalRect{0, 0, 1440, 900}));
    EXPECT_EQ(converter.fromQt(QRectF(0, 0, 1920, 1080)), (GlobalRect{-1920, 0, 1920, 1080}));
}

TEST(GlobalCoordinateConverter, RoundTripsPointsAndRectsOnATwoScreenLayout) {
    for (const QRectF& primary : {kPrimaryQt, kLeftQt}) {
        const GlobalCoordinateConverter converter(primary);
        for (const QRectF& rect : {kPrimaryQt, kLeftQt, QRectF(-200, 850, 380, 360), QRectF(12.5, -7.25, 0, 0)}) {
            EXPECT_EQ(converter.toQt(converter.fromQt(rect)), rect);
            EXPECT_EQ(converter.toQt(converter.fromQt(rect.topLeft())), rect.topLeft());
            const GlobalRect global = converter.fromQt(rect);
            EXPECT_EQ(converter.fromQt(converter.toQt(global)), global);
            // A rect's y-up origin is its bottom-left corner, the Qt point (left, bottom).
            EXPECT_EQ(converter.fromQt(rect.bottomLeft()), global.origin());
        }
    }
}

TEST(InMemoryScreenService, AnnouncesNewScreensAndFallsBackToTheFirstAsMainScreen) {
    InMemoryScreenService service;
    EXPECT_EQ(service.mainScreen(), std::nullopt);
    QSignalSpy changes(&service, &ScreenService::screenParametersChanged);

    const ScreenDescription primary{"A", {0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const ScreenDescription left{"B", {-1920, 0, 1920, 1200}, {-1920, 0, 1920, 1200}};
    service.setScreens({primary, left});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(service.mainScreen(), primary);
    service.setMainScreenIndex(1);
    EXPECT_EQ(service.mainScreen(), left);
    EXPECT_EQ(service.coordinates().fromQt(QPointF(0, 0)), (GlobalPoint{0, 900}));
}

}  // namespace
}  // namespace platform
