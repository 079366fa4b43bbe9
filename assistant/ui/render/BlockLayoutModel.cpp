/*
 * Keeps the vertical layout of a long list of blocks whose exact heights are known only once laid
 * out. Blocks are grouped in chunks of kChunk. Each chunk's height is cached in chunkHeights_ (-1
 * when stale) and prefix-summed into chunkStarts_, and a few chunks at a time keep every block's
 * offset in chunkTops_. Laid-out blocks get a record in built_, found through per-chunk 1-based
 * slots, and freed records are reused. Every change marks its chunk stale and lowers startsFrom_,
 * so chunkStarts() redoes only the chunks from there; layOutNear() picks which blocks to lay out
 * for a width and a visible span.
 */
#include "assistant/ui/render/BlockLayoutModel.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// startsFrom_ holds this when every chunk start is current; any other value is the first chunk to
// redo.
constexpr std::size_t kStartsValid = static_cast<std::size_t>(-1);

}  // namespace

// A small ring of width and height pairs; a lookup needs the very same width.
std::optional<double> BlockLayoutModel::HeightCache::find(double width) const {
    for (const auto& [cachedWidth, height] : entries) {
        if (cachedWidth == width) {
            return height;
        }
    }
    return std::nullopt;
}

void BlockLayoutModel::HeightCache::store(double width, double height) {
    for (auto& [cachedWidth, cachedHeight] : entries) {
        if (cachedWidth == width) {
            cachedHeight = height;
            return;
        }
    }
    // A new width overwrites the entries in turn, round-robin.
    entries[next] = {width, height};
    next = (next + 1) % entries.size();
}

BlockLayoutModel::BlockLayoutModel(Measures measures, double spacing, double minimumMargin)
    : measures_(std::move(measures)), spacing_(spacing), minimumMargin_(minimumMargin) {}

// Shrinking first frees the records of blocks past the new count, so no slot refers to a removed
// block.
void BlockLayoutModel::resize(std::size_t count) {
    for (const Built& built : built_) {
        if (built.block != kNoBlock && built.block >= count) {
            drop(built.block);
        }
    }
    const std::size_t kept = std::min(count, count_);
    count_ = count;
    slots_.resize((count + kChunk - 1) / kChunk);
    chunkHeights_.resize((count + kChunk - 1) / kChunk, -1);
    // The chunk that ends differently now.
    const std::size_t from = kept / kChunk;
    if (from < chunkHeights_.size()) {
        chunkHeights_[from] = -1;
    }
    // Starts and cached offsets are redone from that chunk on; earlier chunks keep theirs.
    startsFrom_ = std::min(startsFrom_, from);
    for (ChunkTops& tops : chunkTops_) {
        if (tops.chunk != static_cast<std::size_t>(-1) && tops.chunk >= from) {
            tops = ChunkTops();
        }
    }
}

void BlockLayoutModel::drop(std::size_t index) {
    // Slots are 1-based indices into built_, 0 meaning not laid out; the freed record goes to the
    // next place() that needs one.
    if (const uint32_t slot = slotOf(index)) {
        built_[slot - 1] = Built();
        free_.push_back(slot - 1);
        (*slots_[index / kChunk])[index % kChunk] = 0;
    }
}

// Without a record the block's height falls back to the estimate until it is placed again.
void BlockLayoutModel::replace(std::size_t index) {
    drop(index);
    changed(index);
}

void BlockLayoutModel::contentChanged(std::size_t index) {
    if (const uint32_t slot = slotOf(index)) {
        Built& built = built_[slot - 1];
        // Keeps the record but forgets every height: -1 matches no width layOutNear() uses, since
        // it clamps widths to at least 1, so the next place() lays the block out again.
        built.placedWidth = -1;
        built.exact = HeightCache();
    }
    changed(index);
}

void BlockLayoutModel::changed(std::size_t index) {
    // The chunk's height, the starts from it and its cached offsets go stale; index must be below
    // the count.
    const std::size_t chunk = index / kChunk;
    chunkHeights_[chunk] = -1;
    startsFrom_ = std::min(startsFrom_, chunk);
    for (ChunkTops& tops : chunkTops_) {
        if (tops.chunk == chunk) {
            tops = ChunkTops();
        }
    }
}

void BlockLayoutModel::place(std::size_t index, double width) {
    // Already laid out at this width: nothing to do.
    if (const uint32_t slot = slotOf(index); slot != 0 && built_[slot - 1].placedWidth == width) {
        return;
    }
    // Whole points, so the heights add up to the view's without rounding.
    const double height = std::ceil(measures_.layOut(index, width));
    uint32_t slot = slotOf(index);
    if (slot == 0) {
        // A freed record is reused before built_ grows; a chunk's slot array is made only when one
        // of its blocks is first placed.
        if (free_.empty()) {
            built_.emplace_back();
            slot = static_cast<uint32_t>(built_.size());
        } else {
            slot = free_.back() + 1;
            free_.pop_back();
        }
        std::unique_ptr<ChunkSlots>& chunk = slots_[index / kChunk];
        if (!chunk) {
            chunk = std::make_unique<ChunkSlots>();
        }
        (*chunk)[index % kChunk] = slot;
    }
    Built& built = built_[slot - 1];
    built.block = index;
    built.height = height;
    built.placedWidth = width;
    built.exact.store(width, height);
    // Runs even when the height came out the same, so every placement invalidates its chunk.
    changed(index);
    ++placements_;
}

// Tried in order: the height at the placed width, then a remembered exact height at this width,
// then the rounded estimate.
double BlockLayoutModel::heightOf(std::size_t index, double width) {
    if (const uint32_t slot = slotOf(index)) {
        const Built& built = built_[slot - 1];
        if (built.placedWidth == width) {
            return built.height;
        }
        if (const std::optional<double> exact = built.exact.find(width)) {
            return *exact;
        }
    }
    return std::ceil(measures_.estimate(index, width));
}

double BlockLayoutModel::spacingAbove(std::size_t index) const {
    if (index == 0) {
        return 0;
    }
    // The first block has no spacing above; the others take the per-block callback when set, else
    // the uniform spacing.
    return measures_.spacingAbove ? measures_.spacingAbove(index) : spacing_;
}

double BlockLayoutModel::runHeight(std::size_t first, std::size_t last, double width) {
    double height = 0;
    if (!measures_.estimateRun) {
        for (std::size_t i = first; i < last; ++i) {
            height += spacingAbove(i) + heightOf(i, width);
        }
        return height;
    }
    // The estimates, then the exact heights of the blocks that have one in place of theirs.
    height = measures_.estimateRun(first, last, width);
    for (std::size_t i = first; i < last; ++i) {
        if (slotOf(i) != 0) {
            height += heightOf(i, width) - std::ceil(measures_.estimate(i, width));
        }
    }
    return height;
}

const std::vector<double>& BlockLayoutModel::chunkStarts() {
    // Only from the first chunk whose height changed: a streamed answer changes at its end.
    if (startsFrom_ != kStartsValid) {
        // With 5 chunks and a change in chunk 3, chunks 0 to 2 keep their starts and only heights
        // from chunk 3 on are summed again.
        const std::size_t chunks = chunkHeights_.size();
        chunkStarts_.resize(chunks + 1);
        chunkStarts_[0] = 0;
        for (std::size_t c = std::min(startsFrom_, chunks); c < chunks; ++c) {
            if (chunkHeights_[c] < 0) {
                chunkHeights_[c] = runHeight(c * kChunk, std::min(count_, (c + 1) * kChunk), width_);
            }
            chunkStarts_[c + 1] = chunkStarts_[c] + chunkHeights_[c];
        }
        startsFrom_ = kStartsValid;
    }
    return chunkStarts_;
}

// The returned entry is reused round-robin, so it holds this chunk's offsets only until enough
// other chunks have been asked for.
const BlockLayoutModel::ChunkTops& BlockLayoutModel::chunkTops(std::size_t chunk) {
    for (const ChunkTops& tops : chunkTops_) {
        if (tops.chunk == chunk) {
            return tops;
        }
    }
    ChunkTops& tops = chunkTops_[nextChunkTops_];
    nextChunkTops_ = (nextChunkTops_ + 1) % chunkTops_.size();
    const std::size_t first = chunk * kChunk;
    const std::size_t last = std::min(count_, first + kChunk);
    tops.chunk = chunk;
    tops.tops.resize(last - first + 1);
    double y = 0;
    // Offsets run from the chunk's start, the bottom of the previous chunk's last block, so the
    // spacing above the first block belongs to this chunk; the last entry is the chunk's bottom.
    for (std::size_t i = first; i < last; ++i) {
        y += spacingAbove(i);
        tops.tops[i - first] = y;
        y += heightOf(i, width_);
    }
    tops.tops.back() = y;
    return tops;
}

double BlockLayoutModel::top(std::size_t index) {
    const std::vector<double>& starts = chunkStarts();
    // An index equal to the count gives the bottom of the last block.
    if (index == count_) {
        return starts.back();
    }
    const std::size_t chunk = index / kChunk;
    return starts[chunk] + chunkTops(chunk).tops[index - chunk * kChunk];
}

double BlockLayoutModel::contentHeight() { return std::ceil(chunkStarts().back()); }

// At the current width the cached starts answer; at any other width the chunks are estimated the
// same way without touching the caches.
double BlockLayoutModel::estimatedHeight(double width) {
    width = std::max<double>(width, 1);
    if (width == width_) {
        return contentHeight();
    }
    if (!measures_.estimateRun) {
        return std::ceil(runHeight(0, count_, width));
    }
    double height = 0;
    for (std::size_t first = 0; first < count_; first += kChunk) {
        height += measures_.estimateRun(first, std::min(count_, first + kChunk), width);
    }
    // The built blocks, which may have exact heights at the width.
    for (const Built& built : built_) {
        if (built.block != kNoBlock) {
            height += heightOf(built.block, width) - std::ceil(measures_.estimate(built.block, width));
        }
    }
    return std::ceil(height);
}

std::optional<std::size_t> BlockLayoutModel::blockAt(double y) {
    if (count_ == 0) {
        return std::nullopt;
    }
    const std::vector<double>& starts = chunkStarts();
    // Finds the last chunk starting at or before y, the first chunk for y below 0, the last for y
    // past the end. With starts {0, 400, …}, y of 405 and 8 points of spacing above chunk 1's
    // first block, 5 is under 8, so the previous chunk's last block is returned.
    const auto chunkAfter = std::upper_bound(starts.begin(), starts.end() - 1, y);
    const auto chunk = static_cast<std::size_t>(std::max<std::ptrdiff_t>(chunkAfter - starts.begin() - 1, 0));
    const std::vector<double>& tops = chunkTops(chunk).tops;
    const auto after = std::upper_bound(tops.begin(), tops.end() - 1, y - starts[chunk]);
    const std::ptrdiff_t inChunk = after - tops.begin() - 1;
    if (inChunk < 0) {
        // In the space above the chunk's first block, which the block above it holds.
        return chunk == 0 ? 0 : chunk * kChunk - 1;
    }
    return chunk * kChunk + static_cast<std::size_t>(inChunk);
}

void BlockLayoutModel::layOutNear(double width, std::optional<Span> visible, bool onScreen) {
    width = std::max<double>(width, 1);
    // A new width makes every chunk height and offset stale; built blocks no longer match their
    // placed width, so place() lays them out again.
    if (width != width_) {
        width_ = width;
        std::fill(chunkHeights_.begin(), chunkHeights_.end(), -1);
        startsFrom_ = 0;
        chunkTops_ = {};
    }
    const std::size_t count = count_;
    // Without a visible span every block is laid out.
    if (!visible) {
        for (std::size_t i = 0; i < count; ++i) {
            place(i, width);
        }
        return;
    }
    // A 300-point span with a 200-point minimum margin gives a margin of 300: blocks from the last
    // one up are laid out until 600 points are covered.
    const double margin = std::max(visible->height, minimumMargin_);
    // The end, where a streamed answer grows and the view follows it.
    double covered = 0;
    for (std::size_t i = count; i-- > 0 && covered < visible->height + margin;) {
        place(i, width);
        covered += heightOf(i, width) + spacingAbove(i);
    }
    // Around the visible part. A block above it that gets its exact height moves what is visible by
    // the difference.
    // From the first block the margin above the visible part meets.
    const std::size_t from = blockAt(visible->top - margin).value_or(0);
    double y = top(from);
    double shift = 0;
    for (std::size_t i = from; i < count && y < visible->bottom() + margin; ++i) {
        const double before = heightOf(i, width);
        // Only blocks not yet placed whose old bottom reaches below the upper margin's edge.
        if (!isPlaced(i) && y + before > visible->top - margin) {
            place(i, width);
            // Wholly above the visible top: an estimate of 40 laid out at 52 moves the visible
            // content down by 12.
            if (y + before <= visible->top) {
                shift += heightOf(i, width) - before;
            }
        }
        y += heightOf(i, width) + (i + 1 < count ? spacingAbove(i + 1) : 0);
    }
    // The shift adds to scrollCorrection_ only when the view is on screen.
    if (onScreen) {
        scrollCorrection_ += shift;
    }
}

}  // namespace ui
