// The lines of a line run or a Doxygen command, kept without a copy of each line.
#pragma once

#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace markdown {

/// Lines of one input text in order: the first, and a second when given, as they were handed over
/// (each may stand after other text of its input line, or end before the rest of it), then whole
/// input lines that follow each other, kept as the span of input they cover and cut again when read.
/// Input lines between the handed-over lines and the whole ones (a directive's "{" line between the
/// text after its header and its block) are not part of the sequence.
class LineSequence {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TrimmedLine;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const LineSequence& sequence);

        TrimmedLine operator*() const {
            if (index_ < sequence_->handedOverCount()) {
                return index_ == 0 ? sequence_->first_ : *sequence_->second_;
            }
            return *following_;
        }
        Iterator& operator++();
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& iterator, std::default_sentinel_t) {
            return iterator.index_ == iterator.sequence_->size();
        }

    private:
        const LineSequence* sequence_ = nullptr;
        std::size_t index_ = 0;
        LazySplitLines::Iterator following_;
    };

    explicit LineSequence(TrimmedLine first, std::optional<TrimmedLine> second = std::nullopt)
        : first_(std::move(first)), second_(std::move(second)) {}

    /// Adds an input line after the last one, read from its start; the whole lines follow each other.
    void push_back(const TrimmedLine& line);
    /// Adds the whole input lines `lines` after the last one, as push_back() does one by one.
    void append(const LazySplitLines::Iterator::PassedLines& lines, const std::optional<SourceURL>& source);

    /// Whether the whole lines (those after the handed-over ones) stand one after the other in their
    /// input, each break between two of them a line feed; true when there are none.
    bool wholeLinesJoinedByLineFeeds() const { return joinedByLineFeeds_; }
    /// The input from the start of the first whole line to the end of the last (empty when there are
    /// none).
    std::string_view wholeLinesText() const { return following_; }
    /// The number of the first whole line.
    const std::optional<int64_t>& firstWholeLineNumber() const { return followingLineNumber_; }
    /// Whether the second line was handed over as it is.
    bool hasSecondHandedOverLine() const { return second_.has_value(); }

    const TrimmedLine& front() const { return first_; }
    std::size_t size() const { return handedOverCount() + followingCount_; }

    Iterator begin() const { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::size_t handedOverCount() const { return second_ ? 2 : 1; }

    TrimmedLine first_;
    std::optional<TrimmedLine> second_;
    /// From the start of the second line to the end of the last.
    std::string_view following_;
    std::size_t followingCount_ = 0;
    std::optional<int64_t> followingLineNumber_;
    std::optional<SourceURL> followingSource_;
    bool joinedByLineFeeds_ = true;

    /// Extends the whole lines' span to the end of `text`, which starts after it.
    void extendTo(std::string_view text);
};

}  // namespace markdown
