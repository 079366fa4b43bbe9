// Where the top-level blocks of an answer stand, one below the other, and which of them to build.
//
// A block that is not laid out counts with an estimated height; one laid out for a width has its
// exact height. Laying out goes where it is seen: the blocks within a margin of the visible part and
// those at the end (where a streamed answer grows). When a block above the visible part replaces its
// estimate with its exact height, what is visible moves by the difference: the model keeps that
// difference as the scroll correction that moves it back.
//
// The model knows blocks by their position only; it asks its owner for the heights.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class BlockLayoutModel {
public:
    /// Blocks are summed a chunk of this many at a time: where they stand is found from the heights
    /// of the chunks, and of the blocks in the chunk.
    static constexpr std::size_t kChunk = 1024;

    /// What the model asks of the blocks it lays out.
    struct Measures {
        /// A block's height for a width, from its content, without building anything. Asked for
        /// again and again: it is to be cheap.
        std::function<double(std::size_t block, double width)> estimate;
        /// Builds a block if it is not built yet, lays it out for a width and gives its height.
        std::function<double(std::size_t block, double width)> layOut;
        /// The space above a block (not the first); when not given, the model's spacing.
        std::function<double(std::size_t block)> spacingAbove;
        /// The estimates of the blocks from `first` to `last` (not included), each in whole points
        /// and with the space above it (none above the first block of all), summed; asked for a
        /// chunk at a time. When not given, the model sums the blocks' estimates.
        std::function<double(std::size_t first, std::size_t last, double width)> estimateRun;
    };

    /// A vertical extent in the coordinates of the blocks (the first block's top is 0).
    struct Span {
        double top = 0;
        double height = 0;
        double bottom() const { return top + height; }
    };

    /// `spacing` lies between two blocks unless the measures say otherwise; blocks are laid out at
    /// least `minimumMargin` around the visible part (a visible part's height when that is more).
    BlockLayoutModel(Measures measures, double spacing, double minimumMargin);

    std::size_t count() const { return count_; }
    /// Keeps the first `count` blocks as they are; new ones at the end are not built.
    void resize(std::size_t count);
    /// The block at `index` has other content, not built yet.
    void replace(std::size_t index);
    /// The built block at `index` took new content in place: its heights are measured anew.
    void contentChanged(std::size_t index);

    bool isBuilt(std::size_t index) const { return slotOf(index) != 0; }
    std::size_t builtCount() const { return built_.size() - free_.size(); }

    /// The width laid out last (none yet: -1).
    double width() const { return width_; }
    /// How many times a block was laid out so far: a change tells that something was.
    std::size_t placements() const { return placements_; }
    /// The block is laid out for the width laid out last.
    bool isPlaced(std::size_t index) const {
        const uint32_t slot = slotOf(index);
        return width_ > 0 && slot != 0 && built_[slot - 1].placedWidth == width_;
    }

    /// Lays out, for `width`, the blocks near `visible` and near the end, or every block when
    /// nothing says what is visible. Only a layout at the width `onScreen` adds to the scroll
    /// correction (the view's owner asks for heights at other widths too).
    void layOutNear(double width, std::optional<Span> visible, bool onScreen);

    /// Where a block starts, for the width laid out last; `top(count())` is where the last one ends.
    double top(std::size_t index);
    /// The height of all blocks, in whole points.
    double contentHeight();
    /// The height of all blocks at `width` without laying any out: those laid out for it count with
    /// their exact height, the others with their estimate.
    double estimatedHeight(double width);
    /// The block whose part of the height (with the spacing below it) holds `y`, the first one above
    /// 0 and the last one below the end; none without blocks.
    std::optional<std::size_t> blockAt(double y);

    /// How far the visible part has to move to stay in place, so far.
    double scrollCorrection() const { return scrollCorrection_; }
    /// The scroll correction, which is then made.
    double takeScrollCorrection() { return std::exchange(scrollCorrection_, 0); }

private:
    /// Heights by width for the three widths asked last (a scroll area asks for the width with and
    /// without its scroll bar, again and again, and a layout for the width of the size hint).
    struct HeightCache {
        std::array<std::pair<double, double>, 3> entries{{{-1, 0}, {-1, 0}, {-1, 0}}};
        std::size_t next = 0;

        std::optional<double> find(double width) const;
        void store(double width, double height);
    };

    static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

    /// What the model keeps of a built block; the others are only counted.
    struct Built {
        /// None for an entry no block uses.
        std::size_t block = kNoBlock;
        /// Laid out for this width (none: -1), with this height.
        double placedWidth = -1;
        double height = 0;
        HeightCache exact;
    };

    /// The tops of the blocks of a chunk from the chunk's start, and where it ends.
    struct ChunkTops {
        std::size_t chunk = static_cast<std::size_t>(-1);
        std::vector<double> tops;
    };

    /// The slots of the blocks of a chunk: for each, 1 + its index in `built_`, or 0 when it is not built.
    using ChunkSlots = std::array<uint32_t, kChunk>;
    uint32_t slotOf(std::size_t index) const {
        const std::unique_ptr<ChunkSlots>& chunk = slots_[index / kChunk];
        return chunk ? (*chunk)[index % kChunk] : 0;
    }

    void place(std::size_t index, double width);
    /// The space between the block at `index` and the one above it.
    double spacingAbove(std::size_t index) const;
    double heightOf(std::size_t index, double width);
    /// The height of blocks `first` to `last` at `width`, with the space above each.
    double runHeight(std::size_t first, std::size_t last, double width);
    /// A block's height changed at the width laid out: the chunk holding it is summed anew.
    void changed(std::size_t index);
    /// Where each chunk starts, for the width laid out last.
    const std::vector<double>& chunkStarts();
    const ChunkTops& chunkTops(std::size_t chunk);
    void drop(std::size_t index);

    Measures measures_;
    double spacing_;
    double minimumMargin_;
    /// The number of blocks.
    std::size_t count_ = 0;
    /// The slots of each chunk that has had a built block since it was made: the blocks of the
    /// others, never built, take no room.
    std::vector<std::unique_ptr<ChunkSlots>> slots_;
    std::vector<Built> built_;
    /// The entries of `built_` no block uses.
    std::vector<uint32_t> free_;
    double width_ = -1;
    /// Where each chunk starts, then where the last one ends; valid up to chunk `startsFrom_`.
    std::vector<double> chunkStarts_;
    /// The height of each chunk (with the space above each of its blocks); negative when it is to
    /// be summed anew.
    std::vector<double> chunkHeights_;
    std::size_t startsFrom_ = 0;
    /// The chunks whose blocks' tops were asked for last.
    std::array<ChunkTops, 4> chunkTops_;
    std::size_t nextChunkTops_ = 0;
    double scrollCorrection_ = 0;
    std::size_t placements_ = 0;
};

}  // namespace ui
