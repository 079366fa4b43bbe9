// The pre-parser's input as numbered lines.
#pragma once

#include "Markdown/Infrastructure/Internal/TrimmedLine.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace markdown {

/// The lines of a text, cut as iteration reaches them. A line ends at a character (grapheme
/// cluster, so CR LF is one) whose first scalar is LF, VT, FF, CR, NEL, LINE SEPARATOR or PARAGRAPH
/// SEPARATOR; the text after the last break is always a line, so the empty text has one empty line
/// and a text ending in a break has an empty last line. Lines are numbered from 1, view the text
/// (which must outlive them) and carry `source`.
class LazySplitLines {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TrimmedLine;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        /// The lines of `input`, numbered from `firstLineNumber` (none: without numbers).
        Iterator(std::string_view input, std::optional<SourceURL> source, std::optional<int64_t> firstLineNumber = 1);

        TrimmedLine operator*() const {
            return TrimmedLine(input_.substr(lineStart_, lineEnd_ - lineStart_), lineNumber_, source_);
        }
        Iterator& operator++();
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& iterator, std::default_sentinel_t) { return iterator.atEnd_; }

        /// Lines passed at once: the span of input from the start of the first to the end of the last,
        /// their count, and whether each break between two of them is a line feed.
        struct PassedLines {
            std::string_view text;
            int64_t count = 0;
            bool joinedByLineFeeds = true;
            /// The number of the first line passed.
            std::optional<int64_t> firstLineNumber;
        };
        /// What stops passing lines: a line whose first byte other than a space or a tab is one of
        /// `firstBytes`; one that is not blank and is indented by fewer columns than
        /// `leastIndentation`; with `listItemFences`, one where "```" or "~~~" opens a list item's
        /// content (TrimmedLine::listItemContent()).
        struct LineStops {
            std::string_view firstBytes;
            int64_t leastIndentation = 0;
            bool listItemFences = false;
        };
        /// Moves on past the current line and each line after it that `stops` does not stop, and
        /// stands at the first line not passed, or at the end. Nothing is passed when the current
        /// line stops.
        PassedLines passLinesUntil(const LineStops& stops);
        const std::optional<SourceURL>& source() const { return source_; }

    private:
        /// Finds the end of the line that starts at lineStart_.
        void findLineEnd();
        /// The first break character other than a line feed at or after `from` (the input's size when
        /// there is none): the nearest of the positions found for each kind, each looked for again only
        /// once it lies before `from`, so that the input is scanned once for each kind.
        std::size_t nextOtherBreak(std::size_t from);

        std::string_view input_;
        std::optional<SourceURL> source_;
        std::size_t lineStart_ = 0;
        std::size_t lineEnd_ = 0;
        /// Where the next line starts; absent when the current line is the last.
        std::optional<std::size_t> nextStart_;
        std::optional<int64_t> lineNumber_ = 1;
        bool atEnd_ = false;
        /// The next CR, VT, FF, NEL and LINE or PARAGRAPH SEPARATOR found so far (kNotSearched before
        /// the first search).
        static constexpr std::size_t kNotSearched = static_cast<std::size_t>(-1);
        std::array<std::size_t, 5> otherBreaks_{kNotSearched, kNotSearched, kNotSearched, kNotSearched, kNotSearched};
        /// The nearest of them.
        std::size_t nearestOtherBreak_ = kNotSearched;
    };

    explicit LazySplitLines(std::string_view input, std::optional<SourceURL> source = std::nullopt)
        : input_(input), source_(std::move(source)) {}

    Iterator begin() const { return Iterator(input_, source_); }
    std::default_sentinel_t end() const { return {}; }
    /// A sequence, not a collection: no count is promised beforehand.
    static constexpr std::ptrdiff_t underestimatedCount() { return 0; }

    /// The line texts of `input`, without their breaks.
    static std::vector<std::string_view> split(std::string_view input);

private:
    std::string_view input_;
    std::optional<SourceURL> source_;
};

}  // namespace markdown
