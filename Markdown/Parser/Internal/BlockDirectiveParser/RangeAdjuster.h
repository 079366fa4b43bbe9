// Moving the ranges of a line run's parse back to the input's lines and columns, and following the
// widest range of a conversion.
#pragma once

#include "Markdown/Base/RawMarkup.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace markdown {

/// The range from the smaller lower bound to the larger upper bound of the two (by line, then
/// column); each bound keeps the source of the location it came from.
SourceRange widened(const SourceRange& range, const SourceRange& other);

/// The widest range seen in one conversion; it starts as the empty range at line 1, column 1.
struct RangeTracker {
    SourceRange totalRange;
    /// The conversion's source, which the compact range of every parsed node carries.
    std::optional<SourceURL> source;

    explicit RangeTracker(const std::optional<SourceURL>& parseSource)
        : totalRange(SourceLocation(1, 1, parseSource), SourceLocation(1, 1, parseSource)), source(parseSource) {}

    void widen(const SourceRange& range) {
        // In place, as widened() would give it: the upper bound first, so that the range never runs
        // backwards.
        if (totalRange.end() < range.end()) {
            totalRange.setEnd(range.end());
        }
        if (range.start() < totalRange.start()) {
            totalRange.setStart(range.start());
        }
    }
    /// widen() for a range of the conversion's source, given by its bounds.
    void widen(int64_t startLine, int64_t startColumn, int64_t endLine, int64_t endColumn) {
        const SourceLocation& end = totalRange.end();
        if (end.line < endLine || (end.line == endLine && end.column < endColumn)) {
            totalRange.setEnd(SourceLocation(endLine, endColumn, source));
        }
        const SourceLocation& start = totalRange.start();
        if (startLine < start.line || (startLine == start.line && startColumn < start.column)) {
            totalRange.setStart(SourceLocation(startLine, startColumn, source));
        }
    }
};

/// Rewrites, in place, the ranges of nodes parsed from a line run's joined text: parsed line l is
/// input line startLine + l - 1, and columns on it move right by the bytes removed from the front
/// of that line when the run was joined (entry l - 1 of trimmedIndentationPerLine; lines past its
/// end lost nothing). A range with a bound on a line outside the run's lineCount lines is left as
/// it is. Every moved range that no moved range of an ancestor holds widens the tracker. Only for
/// nodes of a fresh parse that no other tree holds. A run whose lines do not follow each other in
/// the input gives the input line of each of its lines (`inputLinePerLine`) instead.
class RangeAdjuster {
public:
    RangeAdjuster(int64_t startLine, int64_t lineCount, RangeTracker& ranges,
                  std::vector<int64_t> trimmedIndentationPerLine, std::vector<int64_t> inputLinePerLine = {});
    /// An adjuster for no run yet, to be moved to one.
    explicit RangeAdjuster(RangeTracker& ranges) : ranges_(ranges) {}

    /// Adjusts the nodes of another run from here on, widening the same tracker: an adjuster for
    /// many runs takes memory for its stack once.
    void moveTo(int64_t startLine, int64_t lineCount, std::vector<int64_t> trimmedIndentationPerLine,
                std::vector<int64_t> inputLinePerLine = {});

    /// Adjusts the node and every node below it, with an explicit stack.
    void visit(RawMarkup& node);

private:
    /// How ranges move: not at all (the run starts on line 1 and no line lost anything at its
    /// front), by a number of lines only (no line lost anything), or line by line.
    enum class Move : uint8_t { none, linesOnly, perLine };

    /// Both bounds lie on lines of the run.
    bool liesInRun(int64_t startLine, int64_t endLine) const { return startLine >= 1 && endLine <= lineCount_; }
    int64_t adjustedLine(int64_t line) const;
    int64_t adjustedColumn(int64_t line, int64_t column) const;
    SourceLocation adjusted(const SourceLocation& location) const;
    /// Moves the node's range if it lies on the run's lines, and widens the tracker to fit it when
    /// `widens`; whether it lay there.
    bool adjust(RawMarkup& node, bool widens) {
        RawMarkup::CompactRange* range = node.compactParsedRange();
        if (!range) {
            return adjustStored(node, widens);
        }
        if (!liesInRun(range->startLine, range->endLine)) {
            return false;
        }
        if (move_ == Move::linesOnly) {
            // Line numbers only grow, and the run's last line fits, so the range does.
            range->startLine += lineShift_;
            range->endLine += lineShift_;
        } else if (move_ == Move::perLine && !adjustLineByLine(*range)) {
            return adjustStored(node, widens);
        }
        if (widens) {
            ranges_.widen(range->startLine, range->startColumn, range->endLine, range->endColumn);
        }
        return true;
    }
    /// Moves `range` by the line and column of each bound; false when it would not fit.
    bool adjustLineByLine(RawMarkup::CompactRange& range) const;
    /// adjust() for a range kept any other way, or one that no longer fits in place.
    bool adjustStored(RawMarkup& node, bool widens);
    /// Adjusts the children of the nodes on pending_ and of their descendants.
    void adjustDescendants();

    int64_t startLine_ = 1;
    int64_t lineCount_ = 0;
    RangeTracker& ranges_;
    std::vector<int64_t> trimmedIndentationPerLine_;
    std::vector<int64_t> inputLinePerLine_;
    Move move_ = Move::perLine;
    /// The number of lines ranges move by when they move by lines only.
    int32_t lineShift_ = 0;
    /// Nodes whose children are still to be adjusted, and whether a node at or above each moved: a
    /// parsed node lies within the range of its parent, so below a moved node none widens the
    /// tracker further.
    std::vector<std::pair<RawMarkup*, bool>> pending_;
};

}  // namespace markdown
