/*
 * Keeps a sequence's whole lines as one growing span of their input: push_back adds one line,
 * append adds a run passed by LazySplitLines at once, and both go through extendTo, which also
 * keeps the line-feed flag. The iterator reads the handed-over lines first, then cuts the span
 * into lines again.
 */
#include "Markdown/Parser/Internal/BlockDirectiveParser/LineSequence.h"

#include "Markdown/Infrastructure/FatalError.h"

namespace markdown {

void LineSequence::extendTo(std::string_view text) {
    const char* const end = following_.data() + following_.size();
    precondition(text.data() >= end, "A line sequence takes the lines of its input in order");
    // Example: a span "ab" in the input "ab\ncd" stays joined when "cd" comes next, one byte after
    // the span over a '\n'; a CR LF or a skipped line clears the flag for good.
    joinedByLineFeeds_ = joinedByLineFeeds_ && text.data() == end + 1 && *end == '\n';
    following_ =
        std::string_view(following_.data(), static_cast<std::size_t>(text.data() + text.size() - following_.data()));
}

void LineSequence::push_back(const TrimmedLine& line) {
    const std::string_view text = line.untrimmedText();
    precondition(line.parseIndex() == 0, "Lines after the first of a line sequence are whole lines");
    if (followingCount_ == 0) {
        following_ = text;
        followingLineNumber_ = line.lineNumber();
        followingSource_ = line.source();
    } else {
        extendTo(text);
    }
    ++followingCount_;
}

void LineSequence::append(const LazySplitLines::Iterator::PassedLines& lines, const std::optional<SourceURL>& source) {
    // An empty run changes nothing, not even the number or source of a first whole line.
    if (lines.count == 0) {
        return;
    }
    if (followingCount_ == 0) {
        following_ = lines.text;
        followingLineNumber_ = lines.firstLineNumber;
        followingSource_ = source;
    } else {
        extendTo(lines.text);
    }
    joinedByLineFeeds_ = joinedByLineFeeds_ && lines.joinedByLineFeeds;
    followingCount_ += static_cast<std::size_t>(lines.count);
}

LineSequence::Iterator::Iterator(const LineSequence& sequence) : sequence_(&sequence) {
    if (sequence.followingCount_ > 0) {
        following_ =
            LazySplitLines::Iterator(sequence.following_, sequence.followingSource_, sequence.followingLineNumber_);
    }
}

LineSequence::Iterator& LineSequence::Iterator::operator++() {
    // following_ already stands on the first whole line, so it moves only when leaving a whole
    // line, never while the handed-over ones are read.
    if (index_ >= sequence_->handedOverCount()) {
        ++following_;
    }
    ++index_;
    return *this;
}

}  // namespace markdown
