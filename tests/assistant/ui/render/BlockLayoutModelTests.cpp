#include "assistant/ui/render/BlockLayoutModel.h"

#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ui {
namespace {

constexpr double kSpacing = 10;
constexpr double kMargin = 200;

/// Blocks estimated at 100 points each whose exact height is `exact[i]` (at any width), recording
/// every layout asked for.
struct Blocks {
    std::vector<double> exact;
    double estimate = 100;
    std::vector<std::pair<std::size_t, double>> laidOut;
    int estimates = 0;
    BlockLayoutModel model;

    explicit Blocks(std::vector<double> heights)
        : exact(std::move(heights)),
          model({[this](std::size_t, double) {
                     ++estimates;
                     return estimate;
                 },
                 [this](std::size_t block, double width) {
                     laidOut.emplace_back(block, width);
                     return exact[block];
                 },
                 {},
                 {}},
                kSpacing, kMargin) {
        model.resize(exact.size());
    }

    std::vector<std::size_t> built() const {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < model.count(); ++i) {
            if (model.isBuilt(i)) indices.push_back(i);
        }
        return indices;
    }
};

std::vector<std::size_t> range(std::size_t from, std::size_t to) {
    std::vector<std::size_t> indices;
    for (std::size_t i = from; i < to; ++i) indices.push_back(i);
    return indices;
}

TEST(BlockLayoutModel, ExactHeightsReplaceEstimatesAndMoveTheBlocksBelow) {
    Blocks blocks({40.2, 300, 55});
    EXPECT_TRUE(blocks.built().empty());

    blocks.model.layOutNear(400, std::nullopt, true);
    // Whole points, so the tops add up without rounding.
    const std::vector<double> tops = {0, 41 + kSpacing, 41 + kSpacing + 300 + kSpacing, 41 + 300 + 55 + 2 * kSpacing};
    for (std::size_t i = 0; i < tops.size(); ++i) EXPECT_EQ(blocks.model.top(i), tops[i]) << i;
    EXPECT_EQ(blocks.model.contentHeight(), 416);

    // A block that took new content counts with its estimate until it is laid out again; one
    // replaced by another is not built any more.
    blocks.exact[1] = 500;
    blocks.model.contentChanged(1);
    blocks.model.replace(2);
    EXPECT_TRUE(blocks.model.isBuilt(1));
    EXPECT_FALSE(blocks.model.isBuilt(2));
    EXPECT_FALSE(blocks.model.isPlaced(1));
    EXPECT_EQ(blocks.model.top(2), 41 + kSpacing + 100 + kSpacing);
    blocks.model.layOutNear(400, std::nullopt, true);
    EXPECT_EQ(blocks.model.top(2), 41 + kSpacing + 500 + kSpacing);
    EXPECT_EQ(blocks.model.contentHeight(), 41 + 500 + 55 + 2 * kSpacing);
}

TEST(BlockLayoutModel, RemembersExactHeightsForTheTwoWidthsLaidOutLast) {
    // Estimated at 100, exactly 160: a block that was exact at a width stays exact there.
    Blocks blocks(std::vector<double>(100, 160));
    blocks.model.layOutNear(400, std::nullopt, true);
    const double exactHeight = 100 * 160 + 99 * kSpacing;
    EXPECT_EQ(blocks.model.contentHeight(), exactHeight);

    // Near the top and the end at another width: the middle blocks count with estimates there...
    blocks.model.layOutNear(300, BlockLayoutModel::Span{0, 100}, true);
    EXPECT_LT(blocks.model.contentHeight(), exactHeight);
    // ...and back at the first width with their exact heights, without estimating anything.
    const int estimatesBefore = blocks.estimates;
    blocks.model.layOutNear(400, BlockLayoutModel::Span{0, 100}, true);
    EXPECT_EQ(blocks.model.contentHeight(), exactHeight);
    EXPECT_EQ(blocks.estimates, estimatesBefore);
    // A block not laid out at the other width still stands where it was laid out.
    EXPECT_TRUE(blocks.model.isPlaced(50));
}

TEST(BlockLayoutModel, FindsTheBlockThatHoldsAHeight) {
    Blocks blocks({50, 50, 50});
    blocks.model.layOutNear(400, std::nullopt, true);
    struct Case {
        double y;
        std::size_t block;
    };
    for (const Case& c : std::vector<Case>{{-20, 0}, {0, 0}, {59.5, 0}, {60, 1}, {119, 1}, {120, 2}, {500, 2}}) {
        EXPECT_EQ(blocks.model.blockAt(c.y), c.block) << c.y;
    }
    blocks.model.resize(0);
    EXPECT_EQ(blocks.model.blockAt(0), std::nullopt);
}

TEST(BlockLayoutModel, BuildsEverythingWithoutAVisiblePart) {
    Blocks blocks(std::vector<double>(30, 20));
    blocks.model.layOutNear(300, std::nullopt, true);
    EXPECT_EQ(blocks.built(), range(0, 30));
    EXPECT_EQ(blocks.model.builtCount(), 30u);
    EXPECT_EQ(blocks.model.scrollCorrection(), 0);
}

TEST(BlockLayoutModel, BuildsOnlyTheBlocksNearTheVisiblePartAndTheEnd) {
    // 100 blocks of 100 points (estimate and exact alike), 110 apart: block i spans [110 i, 110 i + 100].
    Blocks blocks(std::vector<double>(100, 100));
    // Visible 5000..5300: the margin is 300 (more than the minimum); laid out are the blocks that
    // reach into 4700..5600, and from the end upwards until 600 points are covered.
    blocks.model.layOutNear(400, BlockLayoutModel::Span{5000, 300}, true);
    std::vector<std::size_t> expected = range(42, 51);
    const std::vector<std::size_t> end = range(94, 100);
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(blocks.built(), expected);
    EXPECT_EQ(blocks.model.scrollCorrection(), 0);  // the estimates were right

    // Laying out again at the same width builds nothing more; at the top it builds the start.
    blocks.laidOut.clear();
    blocks.model.layOutNear(400, BlockLayoutModel::Span{5000, 300}, true);
    EXPECT_TRUE(blocks.laidOut.empty());
    blocks.model.layOutNear(400, BlockLayoutModel::Span{0, 100}, true);
    EXPECT_EQ(blocks.model.isBuilt(0), true);
    EXPECT_EQ(blocks.model.isBuilt(2), true);  // within the minimum margin of 200
    EXPECT_EQ(blocks.model.isBuilt(3), false);
}

TEST(BlockLayoutModel, KeepsNothingForTheBlocksItDidNotBuild) {
    // A million blocks laid out in the middle and at the end: one never built costs no more than its
    // share of its chunk. Before, each kept four bytes for where it would be built.
    constexpr std::size_t kCount = 1'000'000;
    Blocks blocks({});
    blocks.exact.assign(kCount, 100);
    const int64_t before = testsupport::allocatedBytes();
    blocks.model.resize(kCount);
    blocks.model.layOutNear(400, BlockLayoutModel::Span{55'000'000, 300}, true);
    EXPECT_LT(static_cast<double>(testsupport::allocatedBytes() - before) / kCount, 0.5);
    const std::vector<std::size_t> built = blocks.built();
    ASSERT_EQ(built.size(), 15u);
    EXPECT_EQ(built.front(), 55'000'000 / 110 - 3);
    EXPECT_EQ(built.back(), kCount - 1);

    // The blocks dropped at the end come back not built.
    blocks.model.resize(kCount - 3);
    blocks.model.resize(kCount);
    EXPECT_EQ(blocks.model.builtCount(), 12u);
    EXPECT_FALSE(blocks.model.isBuilt(kCount - 1));
    EXPECT_TRUE(blocks.model.isBuilt(kCount - 4));
}

TEST(BlockLayoutModel, KeepsTheVisiblePartInPlaceWhenBlocksAboveItGetTheirHeights) {
    // Every block turns out 60 points taller than estimated. Visible 5000..5300, margin 300: blocks
    // 42 and 43 (at 4620 and 4790 as each comes to be laid out) lie above the visible part; 44 reaches
    // into it.
    Blocks blocks(std::vector<double>(100, 160));
    blocks.model.layOutNear(400, BlockLayoutModel::Span{5000, 300}, true);
    std::vector<std::size_t> expected = range(42, 48);
    const std::vector<std::size_t> end = range(96, 100);
    expected.insert(expected.end(), end.begin(), end.end());
    ASSERT_EQ(blocks.built(), expected);
    EXPECT_EQ(blocks.model.scrollCorrection(), 2 * 60);
    EXPECT_EQ(blocks.model.takeScrollCorrection(), 2 * 60);
    EXPECT_EQ(blocks.model.scrollCorrection(), 0);

    // Moved by the correction, nothing above changes any more.
    blocks.model.layOutNear(400, BlockLayoutModel::Span{5120, 300}, true);
    EXPECT_EQ(blocks.model.scrollCorrection(), 0);

    // A width that is not on screen moves nothing on screen.
    Blocks offScreen(std::vector<double>(100, 160));
    offScreen.model.layOutNear(400, BlockLayoutModel::Span{5000, 300}, false);
    EXPECT_EQ(offScreen.built(), expected);
    EXPECT_EQ(offScreen.model.scrollCorrection(), 0);
}

/// Blocks in runs of one shape, estimated a run at a time as a view with shapes does: each block's
/// estimate is its shape's, and a run's estimate sums its shapes'. Laid out, a block is 7 points
/// taller than its estimate.
struct ShapedBlocks {
    std::size_t count;
    int estimates = 0;
    int runEstimates = 0;
    BlockLayoutModel model;

    static double estimateOf(std::size_t block) { return 20 + static_cast<double>(block % 3) * 15; }
    static double spacingOf(std::size_t block) { return block % 5 == 0 ? 10 : 4; }

    ShapedBlocks(std::size_t blocks, bool byRuns)
        : count(blocks),
          model({[this](std::size_t block, double) {
                     ++estimates;
                     return estimateOf(block);
                 },
                 [](std::size_t block, double) { return estimateOf(block) + 7; }, &spacingOf,
                 byRuns ? std::function<double(std::size_t, std::size_t, double)>(
                              [this](std::size_t first, std::size_t last, double) {
                                  ++runEstimates;
                                  double height = 0;
                                  for (std::size_t i = first; i < last; ++i) {
                                      height += (i == 0 ? 0 : spacingOf(i)) + estimateOf(i);
                                  }
                                  return height;
                              })
                        : nullptr},
                kSpacing, kMargin) {
        model.resize(count);
    }
};

TEST(BlockLayoutModel, TheFirstLayoutOfALongAnswerEstimatesOnlyTheBlocksNearWhatItLaysOut) {
    // Shown at its end, as a finished answer is: how many blocks are estimated one by one does not
    // grow with the answer.
    for (const std::size_t chunks : {50, 100, 200}) {
        const std::size_t count = chunks * BlockLayoutModel::kChunk + 300;
        ShapedBlocks blocks(count, true);
        const double height = blocks.model.estimatedHeight(400);
        blocks.model.layOutNear(400, BlockLayoutModel::Span{height - 300, 300}, true);
        blocks.model.contentHeight();
        blocks.model.blockAt(height - 150);
        // The chunk at the end and the one before it, whatever the count.
        EXPECT_LE(blocks.estimates, 2 * static_cast<int>(BlockLayoutModel::kChunk)) << count;
    }
}

TEST(BlockLayoutModel, BlocksSummedByRunsStandWhereBlocksSummedOneByOneDo) {
    // Laid out near the top, in the middle and at the end, at two widths: exact heights and
    // estimates mixed, in runs whose estimates are summed whole.
    const std::size_t count = 5000;
    ShapedBlocks byRuns(count, true);
    ShapedBlocks oneByOne(count, false);
    for (BlockLayoutModel* model : {&byRuns.model, &oneByOne.model}) {
        model->layOutNear(300, BlockLayoutModel::Span{0, 300}, true);
        model->layOutNear(400, BlockLayoutModel::Span{60'000, 300}, true);
        model->layOutNear(400, BlockLayoutModel::Span{2'000, 300}, true);
        model->replace(1500);
        model->contentChanged(1030);
        model->resize(count - 3);
    }
    EXPECT_GT(byRuns.runEstimates, 0);
    EXPECT_EQ(byRuns.model.contentHeight(), oneByOne.model.contentHeight());
    for (const double width : {300.0, 400.0, 500.0}) {
        EXPECT_EQ(byRuns.model.estimatedHeight(width), oneByOne.model.estimatedHeight(width)) << width;
    }
    for (const std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1024},
                                    std::size_t{1031}, std::size_t{1501}, std::size_t{2600}, count - 3}) {
        EXPECT_EQ(byRuns.model.top(block), oneByOne.model.top(block)) << block;
    }
    for (const double y : {-5.0, 0.0, 25'000.0, 61'234.0, 1e9}) {
        EXPECT_EQ(byRuns.model.blockAt(y), oneByOne.model.blockAt(y)) << y;
    }
    EXPECT_EQ(byRuns.model.builtCount(), oneByOne.model.builtCount());
}

}  // namespace
}  // namespace ui
