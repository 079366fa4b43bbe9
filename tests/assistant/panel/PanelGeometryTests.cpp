#include "assistant/panel/PanelCascadePlacementService.h"
#include "assistant/panel/PanelGeometryService.h"
#include "assistant/panel/PanelPreferencesStore.h"
#include "assistant/panel/PanelSizePersistenceCoordinator.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace assistant {

void PrintTo(const GlobalRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
void PrintTo(const ResponsePanelSize& s, std::ostream* os) { *os << s.width << " x " << s.height; }

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const PanelGeometryService geometry;

TEST(PanelGeometry, SizeIsClampedToLimitsFittedToTheScreen) {
    struct Case {
        ResponsePanelSize requested;
        GlobalRect visible;
        ResponsePanelSize expected;
    };
    const GlobalRect laptop{0, 0, 1440, 875};
    const GlobalRect huge{0, 0, 5000, 5000};
    const Case cases[] = {
        {{2000, 2000}, laptop, {1440, 875}},
        {{100, 100}, laptop, {380, 360}},
        {{500, 400}, laptop, {500, 400}},
        {{kNaN, 400}, laptop, {380, 400}},
        {{500, kInfinity}, laptop, {500, 360}},
        {{-kInfinity, kNaN}, laptop, {380, 360}},
        {{3000, 3000}, huge, {1900, 1800}},
        // On a screen narrower than the minimum, minimum and maximum are the screen's width.
        {{100, 500}, {0, 0, 300, 875}, {300, 500}},
        {{1000, 500}, {0, 0, 300, 875}, {300, 500}},
        // A degenerate screen allows nothing.
        {{500, 500}, {0, 0, -10, kNaN}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geometry.constrainedSize(c.requested, c.visible), c.expected)
            << c.requested.width << " x " << c.requested.height;
    }
}

TEST(PanelGeometry, FrameIsPulledOntoTheVisibleFrame) {
    const GlobalRect visible{100, 50, 1440, 875};  // right edge 1540, top edge 925
    struct Case {
        const char* what;
        GlobalRect frame;
        GlobalRect expected;
    };
    const Case cases[] = {
        {"inside stays", {200, 100, 400, 400}, {200, 100, 400, 400}},
        {"off the right edge moves left", {1300, 100, 400, 400}, {1140, 100, 400, 400}},
        {"above the top moves down", {200, 700, 400, 400}, {200, 525, 400, 400}},
        {"left of and below the screen", {0, -500, 400, 400}, {100, 50, 400, 400}},
        {"too small grows in place", {200, 100, 10, 10}, {200, 100, 380, 360}},
        {"too large shrinks to the screen", {500, 500, 3000, 3000}, {100, 50, 1440, 875}},
        {"non-finite origin goes to the edges", {kNaN, kInfinity, 400, 400}, {100, 50, 400, 400}},
    };
    for (const Case& c : cases) EXPECT_EQ(geometry.constrainedFrame(c.frame, visible), c.expected) << c.what;
}

TEST(PanelGeometry, OriginRuleKeepsTheFramesOwnSize) {
    const GlobalRect visible{0, 0, 1000, 800};
    EXPECT_EQ(geometry.constrainedOrigin({900, 700, 210, 244}, visible), (GlobalRect{790, 556, 210, 244}));
    EXPECT_EQ(geometry.constrainedOrigin({-50, -50, 210, 244}, visible), (GlobalRect{0, 0, 210, 244}));
    // Wider than the screen: pinned to the left and bottom edges.
    EXPECT_EQ(geometry.constrainedOrigin({300, 300, 1200, 900}, visible), (GlobalRect{0, 0, 1200, 900}));
}

TEST(PanelGeometry, ScreenWithTheLargestOverlapElseTheNearestCentre) {
    const QList<GlobalRect> screens = {{0, 0, 1000, 800}, {1000, 0, 1000, 800}, {-1000, 0, 1000, 800}};
    struct Case {
        const char* what;
        GlobalRect frame;
        qsizetype expected;
    };
    const Case cases[] = {
        {"mostly on the second", {900, 100, 400, 300}, 1},
        {"mostly on the first", {700, 100, 400, 300}, 0},
        {"equal overlaps go to the earlier screen", {800, 100, 400, 300}, 0},
        {"equal overlaps with the third", {-200, 100, 400, 300}, 0},
        {"on no screen: nearest centre", {2500, 300, 100, 100}, 1},
        {"far below the third", {-600, -3000, 100, 100}, 2},
        {"touching edges do not overlap", {2000, 0, 100, 100}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(geometry.primaryScreenIndex(c.frame, screens), c.expected) << c.what;

    // Two centres at the same distance: the earlier wins.
    EXPECT_EQ(geometry.primaryScreenIndex({950, 2000, 100, 100}, {{0, 0, 1000, 800}, {1000, 0, 1000, 800}}), 0);
    EXPECT_EQ(geometry.primaryScreenIndex({0, 0, 10, 10}, {}), std::nullopt);
}

struct FakeScreen {
    int id;
    GlobalRect frame;
    GlobalRect visibleFrame;
};

TEST(PanelGeometry, PrimaryScreenReturnsTheScreenItself) {
    const QList<FakeScreen> screens = {{1, {0, 0, 1000, 800}, {0, 0, 1000, 770}},
                                       {2, {1000, 0, 1000, 800}, {1000, 0, 1000, 770}}};
    EXPECT_EQ(geometry.primaryScreen({1500, 100, 200, 200}, screens)->id, 2);
    EXPECT_FALSE(geometry.primaryScreen({1500, 100, 200, 200}, QList<FakeScreen>{}));
}

TEST(PanelGeometry, PromptListHeightGrowsPerPromptUpTo300) {
    EXPECT_EQ(PanelGeometryService::promptListSize(0), (ResponsePanelSize{210, 94}));
    EXPECT_EQ(PanelGeometryService::promptListSize(5), (ResponsePanelSize{210, 244}));
    EXPECT_EQ(PanelGeometryService::promptListSize(6), (ResponsePanelSize{210, 274}));
    EXPECT_EQ(PanelGeometryService::promptListSize(7), (ResponsePanelSize{210, 300}));
    EXPECT_EQ(PanelGeometryService::promptListSize(40), (ResponsePanelSize{210, 300}));
}

class CascadePlacement : public ::testing::Test {
protected:
    PanelCascadePlacementService placement;
    const GlobalRect visible{0, 0, 1440, 875};
};

TEST_F(CascadePlacement, PanelsAtOneSpotStepRightAndDown) {
    const GlobalRect requested{500, 400, 380, 360};
    QList<GlobalRect> open;
    QList<GlobalRect> placed;
    for (int i = 0; i < 3; ++i) {
        placed.append(placement.nextFrame(requested, open, visible));
        open.append(placed.back());
    }
    EXPECT_EQ(placed[0], requested);
    EXPECT_EQ(placed[1], (GlobalRect{524, 376, 380, 360}));
    EXPECT_EQ(placed[2], (GlobalRect{548, 352, 380, 360}));
    // The order of the open frames does not matter.
    EXPECT_EQ(placement.nextFrame(requested, {placed[2], placed[0], placed[1]}, visible),
              (GlobalRect{572, 328, 380, 360}));
}

TEST_F(CascadePlacement, SameSpotMeansBothEdgesWithinHalfAPoint) {
    const GlobalRect requested{500, 400, 380, 360};
    // 0.4 apart in x and 0.6 in y: a different spot, the base is free.
    EXPECT_EQ(placement.nextFrame(requested, {{500.4, 400.6, 380, 360}}, visible), requested);
    EXPECT_EQ(placement.nextFrame(requested, {{499.6, 399.4, 380, 360}}, visible), requested);
    // 0.4 and 0.4: the same spot.
    EXPECT_EQ(placement.nextFrame(requested, {{500.4, 400.4, 380, 360}}, visible), (GlobalRect{524, 376, 380, 360}));
    // Exactly 0.5 apart is not the same spot.
    EXPECT_EQ(placement.nextFrame(requested, {{500.5, 400, 380, 360}}, visible), requested);
}

TEST_F(CascadePlacement, EveryCandidateTakesTheAnswerPanelSizeRule) {
    // A prompt-list frame asks for 210 x 244; the frames are placed as if 380 x 360.
    const GlobalRect frame = placement.nextFrame({1300, 600, 210, 244}, {}, visible);
    EXPECT_EQ(frame, (GlobalRect{1060, 515, 380, 360}));
}

TEST_F(CascadePlacement, GridFallbackWhenTheCascadeIsBlockedByTheScreenCorner) {
    // Room for three columns and three rows of 24-point steps.
    const GlobalRect small{0, 0, 428, 408};
    // The cascade from the top-left corner runs into the bottom-right one at once.
    const QList<GlobalRect> open = {{0, 48, 380, 360}, {24, 24, 380, 360}, {48, 0, 380, 360}};
    EXPECT_EQ(placement.nextFrame({0, 48, 380, 360}, open, small), (GlobalRect{24, 48, 380, 360}));

    // With that cell taken too, the grid moves on along its top row, then to the next row.
    QList<GlobalRect> more = open;
    more.append({24, 48, 380, 360});
    EXPECT_EQ(placement.nextFrame({0, 48, 380, 360}, more, small), (GlobalRect{48, 48, 380, 360}));
    more.append({48, 48, 380, 360});
    EXPECT_EQ(placement.nextFrame({0, 48, 380, 360}, more, small), (GlobalRect{0, 24, 380, 360}));
}

TEST_F(CascadePlacement, EveryCandidateTakenGivesTheBase) {
    // A screen just the panel's size: every candidate clamps onto the one spot.
    const GlobalRect tight{0, 0, 380, 360};
    EXPECT_EQ(placement.nextFrame({100, 100, 380, 360}, {{0, 0, 380, 360}}, tight), (GlobalRect{0, 0, 380, 360}));
}

TEST_F(CascadePlacement, ManyPanelsAtOneSpotKeepCascading) {
    const GlobalRect requested{100, 500, 380, 360};
    QList<GlobalRect> open;
    for (int i = 0; i < 50; ++i) open.append(placement.nextFrame(requested, open, visible));
    // No two panels share a spot.
    for (qsizetype i = 0; i < open.size(); ++i) {
        for (qsizetype j = i + 1; j < open.size(); ++j) {
            EXPECT_FALSE(PanelCascadePlacementService::isSameSpot(open[i], open[j])) << i << " " << j;
        }
    }
}

TEST_F(CascadePlacement, NewPanelOpensBelowThePointerOnItsScreen) {
    const QList<FakeScreen> screens = {{1, {0, 0, 1440, 900}, {0, 0, 1440, 875}},
                                       {2, {1440, 0, 1920, 1080}, {1440, 0, 1920, 1050}}};
    const ResponsePanelSize list{210, 244};

    // Centred on the pointer, the top edge 10 points below it.
    EXPECT_EQ(placement.newPanelFrame({700, 600}, list, screens, std::optional<FakeScreen>{}, {}),
              (GlobalRect{595, 346, 210, 244}));
    // The pointer on the second screen's left edge: that screen's visible frame keeps the panel.
    EXPECT_EQ(placement.newPanelFrame({1440, 600}, list, screens, std::optional<FakeScreen>{}, {}),
              (GlobalRect{1440, 346, 210, 244}));
    // Near the top of the first screen, the panel stays under the top of the visible frame.
    EXPECT_EQ(placement.newPanelFrame({700, 899}, list, screens, std::optional<FakeScreen>{}, {}),
              (GlobalRect{595, 515, 210, 244}));
    // A second panel at the same pointer cascades; its own size is kept.
    const GlobalRect first = placement.newPanelFrame({700, 600}, list, screens, std::optional<FakeScreen>{}, {});
    EXPECT_EQ(placement.newPanelFrame({700, 600}, list, screens, std::optional<FakeScreen>{}, {first}),
              (GlobalRect{619, 322, 210, 244}));
}

TEST_F(CascadePlacement, PointerOnNoScreenUsesTheMainScreenElseNothing) {
    const QList<FakeScreen> screens = {{1, {0, 0, 1440, 900}, {0, 0, 1440, 875}}};
    const ResponsePanelSize list{210, 244};
    // The top edge of a screen is outside it.
    EXPECT_EQ(placement.newPanelFrame({5000, 900}, list, screens, std::optional<FakeScreen>{screens[0]}, {}),
              (GlobalRect{1060, 515, 210, 244}));
    // No screen that holds the pointer and no main screen: the requested frame stands.
    EXPECT_EQ(placement.newPanelFrame({5000, 900}, list, screens, std::optional<FakeScreen>{}, {}),
              (GlobalRect{4895, 646, 210, 244}));
    EXPECT_EQ(placement.newPanelFrame({5000, 900}, list, QList<FakeScreen>{}, std::optional<FakeScreen>{}, {}),
              (GlobalRect{4895, 646, 210, 244}));
}

TEST_F(CascadePlacement, NewPanelOpensAtThePointerOverAnAnswerThere) {
    const QList<FakeScreen> screens = {{1, {0, 0, 1440, 900}, {0, 0, 1440, 875}}};
    // An answer grown from the spot below the pointer, its top edge kept: the new panel opens
    // where the cascade puts it, at the pointer, above the answer.
    const GlobalRect answer{595, 230, 380, 360};
    EXPECT_EQ(placement.newPanelFrame({700, 600}, {210, 244}, screens, std::optional<FakeScreen>{}, {answer}),
              (GlobalRect{595, 346, 210, 244}));
}

TEST_F(CascadePlacement, NewPanelStepsAsideOnlyForAPinnedPanelToTheNearestFreePlace) {
    const GlobalRect frame{595, 346, 210, 244};
    EXPECT_EQ(placement.clearOf(frame, {}, visible), frame);
    // A pinned panel elsewhere, or one that only touches the new panel's edge, changes nothing.
    EXPECT_EQ(placement.clearOf(frame, {{100, 100, 300, 300}, {805, 346, 380, 360}}, visible), frame);

    struct Case {
        const char* what;
        GlobalRect frame;
        QList<GlobalRect> pinned;
        GlobalRect placed;
    };
    const Case cases[] = {
        // Left of it is nearer than above it or right of it.
        {"a pinned answer grown from the spot", frame, {{595, 230, 380, 360}}, {375, 346, 210, 244}},
        // Right of it is nearest; below and left follow.
        {"a pinned list one cascade step up and left", frame, {{571, 370, 210, 244}}, {791, 346, 210, 244}},
        // Left and right of the first are taken by the others: below them.
        {"three pinned side by side",
         frame,
         {{595, 346, 210, 244}, {375, 346, 210, 244}, {815, 346, 210, 244}},
         {595, 92, 210, 244}},
        // In the bottom-right corner: right of and below it there is no room, left of it there is.
        {"a pinned answer in the corner", {1100, 50, 210, 244}, {{1060, 0, 380, 360}}, {840, 50, 210, 244}},
    };
    for (const Case& c : cases) {
        const GlobalRect placed = placement.clearOf(c.frame, c.pinned, visible);
        EXPECT_EQ(placed, c.placed) << c.what;
        for (const GlobalRect& pinned : c.pinned) {
            EXPECT_FALSE(PanelCascadePlacementService::overlaps(placed, pinned)) << c.what;
        }
    }
}

TEST_F(CascadePlacement, NoRoomAnywhereKeepsTheFrame) {
    const GlobalRect everything{0, 0, 1440, 875};
    EXPECT_EQ(placement.clearOf({595, 346, 210, 244}, {everything}, visible), (GlobalRect{595, 346, 210, 244}));
}

TEST_F(CascadePlacement, NewPanelAtAPinnedPanelsSpotOpensRightBesideIt) {
    const QList<FakeScreen> screens = {{1, {0, 0, 1440, 900}, {0, 0, 1440, 875}}};
    const ResponsePanelSize list{210, 244};
    const GlobalRect pinnedList{595, 346, 210, 244};
    // Unpinned at that spot, the usual cascade step; pinned (it stays above), beside it.
    EXPECT_EQ(placement.newPanelFrame({700, 600}, list, screens, std::optional<FakeScreen>{}, {pinnedList}),
              (GlobalRect{619, 322, 210, 244}));
    EXPECT_EQ(
        placement.newPanelFrame({700, 600}, list, screens, std::optional<FakeScreen>{}, {pinnedList}, {pinnedList}),
        (GlobalRect{815, 322, 210, 244}));
}

TEST(PanelPreferences, StoredSizeWhenUsableElseTheDefault) {
    struct Case {
        std::optional<platform::DefaultsValue> width;
        std::optional<platform::DefaultsValue> height;
        ResponsePanelSize expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {380, 360}},
        {500.0, 400.0, {500, 400}},
        {3000.0, 3000.0, {3000, 3000}},  // not fitted here
        {100.0, 100.0, {100, 100}},
        {0.0, 400.0, {380, 360}},
        {500.0, -1.0, {380, 360}},
        {kNaN, 400.0, {380, 360}},
        {500.0, kInfinity, {380, 360}},
        {500.0, std::nullopt, {380, 360}},
        {QString("500"), 400.0, {380, 360}},
    };
    for (const Case& c : cases) {
        platform::InMemoryDefaultsStore defaults;
        if (c.width) defaults.setValue("responsePanelWidth", *c.width);
        if (c.height) defaults.setValue("responsePanelHeight", *c.height);
        EXPECT_EQ(PanelPreferencesStore(defaults).loadResponsePanelSize(), c.expected);
    }
}

TEST(PanelPreferences, OnlyAnAnswerPanelsUsableSizeIsRecorded) {
    platform::InMemoryDefaultsStore defaults;
    const PanelSizePersistenceCoordinator persistence{PanelPreferencesStore(defaults)};

    persistence.recordUserResize({500, 400}, PanelPhase::promptList);
    persistence.recordUserResize({kNaN, 400}, PanelPhase::response);
    persistence.recordUserResize({500, 0}, PanelPhase::response);
    EXPECT_EQ(defaults.writeCount(), 0);

    persistence.recordUserResize({500, 400}, PanelPhase::response);
    EXPECT_EQ(defaults.number("responsePanelWidth"), 500);
    EXPECT_EQ(defaults.number("responsePanelHeight"), 400);
    EXPECT_EQ(PanelPreferencesStore(defaults).loadResponsePanelSize(), (ResponsePanelSize{500, 400}));
}

}  // namespace
}  // namespace assistant
