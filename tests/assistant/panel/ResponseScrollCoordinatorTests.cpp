/*
 * Tests the two-state scroll coordinator: it follows the bottom until a hand scroll leaves at
 * least 24 from the bottom, and resumes once a hand scroll comes within 8. The tests also check
 * when stateChanged fires, both for changes caused by scrolling and for direct assignments.
 */
#include "assistant/panel/ResponseScrollCoordinator.h"

#include <gtest/gtest.h>

#include <limits>

namespace assistant {
namespace {

constexpr AutoScrollState following = AutoScrollState::followingBottom;
constexpr AutoScrollState browsing = AutoScrollState::userBrowsing;

TEST(ResponseScrollCoordinator, StartsFollowingWithThresholds24And8) {
    ResponseScrollCoordinator coordinator;
    EXPECT_EQ(coordinator.state(), following);
    EXPECT_EQ(coordinator.pauseThreshold, 24);
    EXPECT_EQ(coordinator.resumeThreshold, 8);
}

TEST(ResponseScrollCoordinator, HandScrollAgainstTheThresholds) {
    struct Case {
        AutoScrollState from;
        double distance;
        AutoScrollState expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Distances between 8 and 24 keep either state, for example 10. From following, 24 and up
    // pause, as do NaN and both infinities, while -50 does not; from browsing, anything up to 8
    // resumes, negatives included, while NaN and infinity stay browsing.
    const Case cases[] = {
        {following, 23.9, following}, {following, 24, browsing},        {following, 10, following},
        {following, 0, following},    {following, -50, following},      {following, infinity, browsing},
        {following, nan, browsing},   {following, -infinity, browsing}, {browsing, 8.1, browsing},
        {browsing, 8, following},     {browsing, 0, following},         {browsing, 10, browsing},
        {browsing, -3, following},    {browsing, infinity, browsing},   {browsing, nan, browsing},
    };
    for (const Case& c : cases) {
        ResponseScrollCoordinator coordinator;
        coordinator.setState(c.from);
        coordinator.userDidScroll(c.distance);
        EXPECT_EQ(coordinator.state(), c.expected)
            << (c.from == following ? "following" : "browsing") << " at " << c.distance;
    }
}

TEST(ResponseScrollCoordinator, NotifiesOnChangesAndOnEveryAssignment) {
    ResponseScrollCoordinator coordinator;
    int notifications = 0;
    QObject::connect(&coordinator, &ResponseScrollCoordinator::stateChanged, [&] { ++notifications; });

    // The first 30 pauses; the second 30 and then 12 are above 8, so the state holds and no
    // further signal fires.
    coordinator.userDidScroll(30);
    coordinator.userDidScroll(30);
    coordinator.userDidScroll(12);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(coordinator.state(), browsing);

    // The first 4 resumes and notifies; the second 4 changes nothing.
    coordinator.userDidScroll(4);
    coordinator.userDidScroll(4);
    EXPECT_EQ(notifications, 2);

    // The request start and the back action assign the state directly, and that always notifies.
    coordinator.setState(following);
    EXPECT_EQ(notifications, 3);
}

}  // namespace
}  // namespace assistant
