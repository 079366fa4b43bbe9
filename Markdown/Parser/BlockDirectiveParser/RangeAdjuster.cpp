/*
 * Maps the source ranges of blocks parsed from a joined line run back onto the input they came
 * from, and keeps a tracker's total range covering them. The constructor decides once whether the
 * mapping is the identity; visit() then walks a node's subtree, moving each range that lies in the
 * run by its line's trimmed bytes and onto its input line, then widening the tracker with the
 * result.
 */
#include "Markdown/Parser/BlockDirectiveParser/RangeAdjuster.h"

namespace markdown {

// The smallest range covering both: widening 2:1–3:5 by 1:4–2:2 gives 1:4–3:5.
SourceRange widened(const SourceRange& range, const SourceRange& other) {
    const SourceLocation& lower = other.start() < range.start() ? other.start() : range.start();
    const SourceLocation& upper = range.end() < other.end() ? other.end() : range.end();
    return SourceRange(lower, upper);
}

RangeAdjuster::RangeAdjuster(int64_t startLine, int64_t lineCount, RangeTracker& ranges,
                             std::vector<int64_t> trimmedIndentationPerLine, std::vector<int64_t> inputLinePerLine)
    : startLine_(startLine),
      lineCount_(lineCount),
      ranges_(ranges),
      trimmedIndentationPerLine_(std::move(trimmedIndentationPerLine)),
      inputLinePerLine_(std::move(inputLinePerLine)) {
    keepsRanges_ = startLine_ == 1 && inputLinePerLine_.empty();
    for (int64_t trimmed : trimmedIndentationPerLine_) {
        keepsRanges_ = keepsRanges_ && trimmed == 0;
    }
}

bool RangeAdjuster::liesInRun(const SourceRange& range) const {
    // A range is moved only when it lies within the run's line count; any other range keeps its
    // value and is not added to the tracker.
    return range.start().line >= 1 && range.end().line <= lineCount_;
}

SourceLocation RangeAdjuster::adjusted(const SourceLocation& location) const {
    // Parsed line L indexes the per-line tables at L - 1. With a start line of 10 and trimmed
    // bytes [4, 0, 2], location 3:2 maps to 12:4.
    const auto index = static_cast<std::size_t>(location.line - 1);
    const int64_t shift = index < trimmedIndentationPerLine_.size() ? trimmedIndentationPerLine_[index] : 0;
    // A per-line input line number, when given, wins over counting on from the start line.
    const int64_t line = index < inputLinePerLine_.size() ? inputLinePerLine_[index] : startLine_ + location.line - 1;
    return SourceLocation(line, location.column + shift, location.source);
}

void RangeAdjuster::visit(RawMarkup& node) {
    // The member vector is reused as the work stack across calls; assigning resets it to just the
    // given node.
    std::vector<RawMarkup*>& pending = pending_;
    pending.assign(1, &node);
    while (!pending.empty()) {
        RawMarkup* current = pending.back();
        pending.pop_back();
        // Nodes without a parsed range are skipped, but their children are still visited.
        if (const std::optional<SourceRange> range = current->parsedRange(); range && liesInRun(*range)) {
            if (keepsRanges_) {
                ranges_.widen(*range);
            } else {
                // Both bounds on one line move alike, so the moved range still runs forwards.
                SourceRange moved(adjusted(range->start()), adjusted(range->end()));
                ranges_.widen(moved);
                current->setParsedRange(std::move(moved));
            }
        }
        for (const RawMarkupRef& child : current->children()) {
            pending.push_back(child.get());
        }
    }
}

}  // namespace markdown
