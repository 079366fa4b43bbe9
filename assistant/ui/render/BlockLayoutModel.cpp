#include "assistant/ui/render/BlockLayoutModel.h"

#include <algorithm>
#include <cmath>

namespace ui {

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
    entries[next] = {width, height};
    next = (next + 1) % entries.size();
}

BlockLayoutModel::BlockLayoutModel(Measures measures, double spacing, double minimumMargin)
    : measures_(std::move(measures)), spacing_(spacing), minimumMargin_(minimumMargin) {}

void BlockLayoutModel::resize(std::size_t count) {
    topsFrom_ = std::min({topsFrom_, blocks_.size(), count});
    blocks_.resize(count);
}

void BlockLayoutModel::replace(std::size_t index) {
    blocks_[index] = Block();
    topsFrom_ = std::min(topsFrom_, index);
}

void BlockLayoutModel::contentChanged(std::size_t index) {
    Block& block = blocks_[index];
    block.placedWidth = -1;
    block.exact = HeightCache();
    block.estimated = HeightCache();
    topsFrom_ = std::min(topsFrom_, index);
}

std::size_t BlockLayoutModel::builtCount() const {
    return static_cast<std::size_t>(
        std::count_if(blocks_.begin(), blocks_.end(), [](const Block& block) { return block.built; }));
}

void BlockLayoutModel::place(std::size_t index, double width) {
    Block& block = blocks_[index];
    if (block.placedWidth == width) {
        return;
    }
    // Whole points, so the heights add up to the view's without rounding.
    block.height = std::ceil(measures_.layOut(index, width));
    block.built = true;
    block.placedWidth = width;
    block.exact.store(width, block.height);
    topsFrom_ = std::min(topsFrom_, index);
    ++placements_;
}

double BlockLayoutModel::heightOf(std::size_t index, double width) {
    Block& block = blocks_[index];
    if (block.placedWidth == width) {
        return block.height;
    }
    if (const std::optional<double> exact = block.exact.find(width)) {
        return *exact;
    }
    if (const std::optional<double> estimated = block.estimated.find(width)) {
        return *estimated;
    }
    const double height = std::ceil(measures_.estimate(index, width));
    block.estimated.store(width, height);
    return height;
}

double BlockLayoutModel::spacingAbove(std::size_t index) const {
    if (index == 0) {
        return 0;
    }
    return measures_.spacingAbove ? measures_.spacingAbove(index) : spacing_;
}

const std::vector<double>& BlockLayoutModel::tops() {
    // Only from the first block whose height or place changed: a streamed answer changes at its end.
    if (topsFrom_ <= blocks_.size()) {
        tops_.resize(blocks_.size() + 1);
        const std::size_t from = std::min(topsFrom_, blocks_.size());
        double y = from == 0 ? 0 : tops_[from - 1] + heightOf(from - 1, width_);
        for (std::size_t i = from; i < blocks_.size(); ++i) {
            y += spacingAbove(i);
            tops_[i] = y;
            y += heightOf(i, width_);
        }
        tops_.back() = y;
        topsFrom_ = kTopsValid;
    }
    return tops_;
}

double BlockLayoutModel::top(std::size_t index) { return tops()[index]; }

double BlockLayoutModel::contentHeight() { return std::ceil(tops().back()); }

double BlockLayoutModel::estimatedHeight(double width) {
    width = std::max<double>(width, 1);
    double height = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        height += spacingAbove(i) + heightOf(i, width);
    }
    return std::ceil(height);
}

std::optional<std::size_t> BlockLayoutModel::blockAt(double y) {
    if (blocks_.empty()) {
        return std::nullopt;
    }
    const std::vector<double>& starts = tops();
    const auto after = std::upper_bound(starts.begin(), starts.end() - 1, y);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts.begin() - 1, 0));
}

void BlockLayoutModel::layOutNear(double width, std::optional<Span> visible, bool onScreen) {
    width = std::max<double>(width, 1);
    if (width != width_) {
        width_ = width;
        topsFrom_ = 0;
    }
    if (!visible) {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            place(i, width);
        }
        return;
    }
    const double margin = std::max(visible->height, minimumMargin_);
    // The end, where a streamed answer grows and the view follows it.
    double covered = 0;
    for (std::size_t i = blocks_.size(); i-- > 0 && covered < visible->height + margin;) {
        place(i, width);
        covered += blocks_[i].height + spacingAbove(i);
    }
    // Around the visible part. A block above it that gets its exact height moves what is visible by
    // the difference.
    // From the first block the margin above the visible part meets.
    const std::size_t from = blockAt(visible->top - margin).value_or(0);
    double y = tops()[from];
    double shift = 0;
    for (std::size_t i = from; i < blocks_.size() && y < visible->bottom() + margin; ++i) {
        const double before = heightOf(i, width);
        if (blocks_[i].placedWidth != width && y + before > visible->top - margin) {
            place(i, width);
            if (y + before <= visible->top) {
                shift += blocks_[i].height - before;
            }
        }
        y += heightOf(i, width) + (i + 1 < blocks_.size() ? spacingAbove(i + 1) : 0);
    }
    if (onScreen) {
        scrollCorrection_ += shift;
    }
}

}  // namespace ui
