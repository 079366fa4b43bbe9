// The lines of a line run or a Doxygen command, kept without a copy of each line.
#pragma once

#include "Markdown/Parser/BlockDirectiveParser/LazySplitLines.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace markdown {

/// Consecutive lines of one input text: the first as it was handed over (it may stand after other
/// text of its input line, or end before the rest of it), then whole input lines that follow it,
/// kept as the span of input they cover and cut again when read.
class LineSequence {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TrimmedLine;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const LineSequence& sequence);

        TrimmedLine operator*() const { return index_ == 0 ? sequence_->first_ : *following_; }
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

    explicit LineSequence(TrimmedLine first) : first_(std::move(first)) {}

    /// Adds the input line that follows the last one, read from its start.
    void push_back(const TrimmedLine& line);

    const TrimmedLine& front() const { return first_; }
    std::size_t size() const { return 1 + followingCount_; }

    Iterator begin() const { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

private:
    TrimmedLine first_;
    /// From the start of the second line to the end of the last.
    std::string_view following_;
    std::size_t followingCount_ = 0;
    std::optional<int64_t> followingLineNumber_;
    std::optional<SourceURL> followingSource_;
};

}  // namespace markdown
