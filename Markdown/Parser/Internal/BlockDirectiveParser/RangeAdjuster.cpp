/*
 * Moves the source ranges of parsed nodes from a run of lines, parsed on their own, back to input
 * positions. Line L of the run maps to inputLinePerLine_[L-1], or else to startLine_ + L - 1, and
 * a column gains that line's trimmed indentation. moveTo chooses one of three modes: none, a
 * constant line shift, or per line. visit adjusts a node, then walks its descendants with the
 * pending_ stack instead of recursion, and widens ranges_ only with nodes that have no moved
 * ancestor.
 */
#include "Markdown/Parser/Internal/BlockDirectiveParser/RangeAdjuster.h"

#include <cstdint>

namespace markdown {

// Takes the earlier start and the later end, so the result covers both ranges.
SourceRange widened(const SourceRange& range, const SourceRange& other) {
    const SourceLocation& lower = other.start() < range.start() ? other.start() : range.start();
    const SourceLocation& upper = range.end() < other.end() ? other.end() : range.end();
    return SourceRange(lower, upper);
}

RangeAdjuster::RangeAdjuster(int64_t startLine, int64_t lineCount, RangeTracker& ranges,
                             std::vector<int64_t> trimmedIndentationPerLine, std::vector<int64_t> inputLinePerLine)
    : ranges_(ranges) {
    moveTo(startLine, lineCount, std::move(trimmedIndentationPerLine), std::move(inputLinePerLine));
}

void RangeAdjuster::moveTo(int64_t startLine, int64_t lineCount, std::vector<int64_t> trimmedIndentationPerLine,
                           std::vector<int64_t> inputLinePerLine) {
    startLine_ = startLine;
    lineCount_ = lineCount;
    trimmedIndentationPerLine_ = std::move(trimmedIndentationPerLine);
    inputLinePerLine_ = std::move(inputLinePerLine);
    move_ = Move::perLine;
    lineShift_ = 0;
    bool trimsNothing = true;
    for (int64_t trimmed : trimmedIndentationPerLine_) {
        trimsNothing = trimsNothing && trimmed == 0;
    }
    // With no trimmed indentation and no line map, only the start line matters: a run starting at
    // 1 needs no move, and one starting at 11 shifts each line by 10.
    if (trimsNothing && inputLinePerLine_.empty()) {
        if (startLine_ == 1) {
            move_ = Move::none;
        } else if (startLine_ > 1 && lineCount_ >= 0 && startLine_ - 1 <= INT32_MAX - lineCount_) {
            move_ = Move::linesOnly;
            lineShift_ = static_cast<int32_t>(startLine_ - 1);
        }
    }
}

int64_t RangeAdjuster::adjustedLine(int64_t line) const {
    const auto index = static_cast<std::size_t>(line - 1);
    // Lines past the map, or all lines when it is empty, count on from startLine_; a line below 1
    // wraps to a huge index and uses the formula too.
    return index < inputLinePerLine_.size() ? inputLinePerLine_[index] : startLine_ + line - 1;
}

int64_t RangeAdjuster::adjustedColumn(int64_t line, int64_t column) const {
    const auto index = static_cast<std::size_t>(line - 1);
    return column + (index < trimmedIndentationPerLine_.size() ? trimmedIndentationPerLine_[index] : 0);
}

SourceLocation RangeAdjuster::adjusted(const SourceLocation& location) const {
    return SourceLocation(adjustedLine(location.line), adjustedColumn(location.line, location.column), location.source);
}

bool RangeAdjuster::adjustLineByLine(RawMarkup::CompactRange& range) const {
    const int64_t startLine = adjustedLine(range.startLine);
    const int64_t startColumn = adjustedColumn(range.startLine, range.startColumn);
    const int64_t endLine = adjustedLine(range.endLine);
    const int64_t endColumn = adjustedColumn(range.endLine, range.endColumn);
    for (const int64_t value : {startLine, startColumn, endLine, endColumn}) {
        if (value > INT32_MAX) {
            return false;
        }
    }
    range = {static_cast<int32_t>(startLine), static_cast<int32_t>(startColumn), static_cast<int32_t>(endLine),
             static_cast<int32_t>(endColumn)};
    return true;
}

bool RangeAdjuster::adjustStored(RawMarkup& node, bool widens) {
    const std::optional<SourceRange> range = node.parsedRange();
    // A node without a range, or one outside the run, is left alone and counts as not moved.
    if (!range || !liesInRun(range->start().line, range->end().line)) {
        return false;
    }
    if (move_ == Move::none) {
        if (widens) {
            ranges_.widen(*range);
        }
        return true;
    }
    // Both bounds on one line move alike, so the moved range still runs forwards.
    SourceRange moved(adjusted(range->start()), adjusted(range->end()));
    if (widens) {
        ranges_.widen(moved);
    }
    node.setParsedRange(std::move(moved));
    return true;
}

void RangeAdjuster::adjustDescendants() {
    while (!pending_.empty()) {
        const auto [parent, covered] = pending_.back();
        pending_.pop_back();
        const int64_t count = parent->childCount();
        // A node keeps up to kInlineChildren children in itself, one after the other; wider ones are
        // read through their chunks.
        const bool inPlace = count <= static_cast<int64_t>(RawMarkup::kInlineChildren);
        const RawMarkupRef* children = inPlace ? &parent->child(0) : nullptr;
        RawMarkup::ChildRange::Iterator chunked =
            inPlace ? RawMarkup::ChildRange::Iterator() : parent->children().begin();
        for (int64_t i = 0; i < count; ++i) {
            RawMarkup& child = inPlace ? *children[i] : **chunked++;
            bool moved = false;
            RawMarkup::CompactRange* range = child.compactParsedRange();
            // The fast path never widens, and adjust() widens only while no ancestor has moved.
            if (covered && move_ == Move::linesOnly && range) [[likely]] {
                // adjust() as it goes for most nodes, without a call.
                moved = liesInRun(range->startLine, range->endLine);
                if (moved) {
                    range->startLine += lineShift_;
                    range->endLine += lineShift_;
                }
            } else {
                moved = adjust(child, !covered);
            }
            // Nothing moves below a node that lies on the run's lines when nothing moves at all.
            if (child.childCount() > 0 && !(moved && move_ == Move::none)) {
                pending_.emplace_back(&child, covered || moved);
            }
        }
    }
}

void RangeAdjuster::visit(RawMarkup& node) {
    const bool moved = adjust(node, true);
    // Each visit starts a fresh walk; the root always widens.
    pending_.clear();
    if (node.childCount() > 0 && !(moved && move_ == Move::none)) {
        pending_.emplace_back(&node, moved);
        adjustDescendants();
    }
}

}  // namespace markdown
