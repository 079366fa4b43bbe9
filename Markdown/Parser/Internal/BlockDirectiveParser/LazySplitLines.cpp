#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace markdown {

namespace {

/// The length of the line break at `i`, or 0 when none starts there. Every break character is a
/// control to the grapheme rules: a cluster of its own (CR LF together), never part of another. So a
/// byte scan for the breaks finds exactly the breaking clusters.
std::size_t lineBreakLength(std::string_view input, std::size_t i) {
    const auto c = static_cast<unsigned char>(input[i]);
    const std::size_t size = input.size();
    if (c >= '\n' && c <= '\r') {
        return c == '\r' && i + 1 < size && input[i + 1] == '\n' ? 2 : 1;
    }
    if (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(input[i + 1]) == 0x85) {
        return 2;  // NEL
    }
    if (c == 0xE2 && i + 2 < size && static_cast<unsigned char>(input[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(input[i + 2]) == 0xA8 || static_cast<unsigned char>(input[i + 2]) == 0xA9)) {
        return 3;  // LINE SEPARATOR, PARAGRAPH SEPARATOR
    }
    return 0;
}

/// The first position at or after `from` where `lead` stands followed by one of `tails` (by
/// nothing when there are none), or the input's size.
std::size_t findBreak(std::string_view input, std::size_t from, char lead,
                      std::initializer_list<std::string_view> tails = {}) {
    const char* const end = input.data() + input.size();
    for (const char* at = input.data() + from; at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, lead, static_cast<std::size_t>(end - at)));
        if (!at) {
            break;
        }
        const std::string_view after(at + 1, static_cast<std::size_t>(end - at - 1));
        if (tails.size() == 0 || std::any_of(tails.begin(), tails.end(),
                                             [after](std::string_view tail) { return after.starts_with(tail); })) {
            return static_cast<std::size_t>(at - input.data());
        }
    }
    return input.size();
}

/// Whether "```" or "~~~" may open a list item's content on `line`, bytes taken as they are.
bool opensListItemFence(std::string_view line) { return TrimmedLine::listItemCodeFence(line).has_value(); }

}  // namespace

LazySplitLines::Iterator::Iterator(std::string_view input, std::optional<SourceURL> source,
                                   std::optional<int64_t> firstLineNumber)
    : input_(input), source_(std::move(source)), lineNumber_(firstLineNumber) {
    findLineEnd();
}

std::size_t LazySplitLines::Iterator::nextOtherBreak(std::size_t from) {
    // Every kind's position lies at or after the nearest one: while that lies ahead, so do they.
    if (nearestOtherBreak_ != kNotSearched && nearestOtherBreak_ >= from) {
        return nearestOtherBreak_;
    }
    std::size_t nearest = input_.size();
    for (std::size_t kind = 0; kind < otherBreaks_.size(); ++kind) {
        std::size_t& position = otherBreaks_[kind];
        if (position == kNotSearched || position < from) {
            switch (kind) {
                case 0: position = findBreak(input_, from, '\r'); break;
                case 1: position = findBreak(input_, from, '\v'); break;
                case 2: position = findBreak(input_, from, '\f'); break;
                case 3: position = findBreak(input_, from, '\xC2', {"\x85"}); break;
                default: position = findBreak(input_, from, '\xE2', {"\x80\xA8", "\x80\xA9"}); break;
            }
        }
        nearest = std::min(nearest, position);
    }
    nearestOtherBreak_ = nearest;
    return nearest;
}

void LazySplitLines::Iterator::findLineEnd() {
    // Line feeds are looked for up to the nearest break of another kind, which is rare.
    const std::size_t other = nextOtherBreak(lineStart_);
    if (const void* feed =
            other > lineStart_ ? std::memchr(input_.data() + lineStart_, '\n', other - lineStart_) : nullptr) {
        lineEnd_ = static_cast<std::size_t>(static_cast<const char*>(feed) - input_.data());
        nextStart_ = lineEnd_ + 1;
        return;
    }
    if (other < input_.size()) {
        lineEnd_ = other;
        nextStart_ = other + lineBreakLength(input_, other);
        return;
    }
    lineEnd_ = input_.size();
    nextStart_.reset();
}

LazySplitLines::Iterator::PassedLines LazySplitLines::Iterator::passLinesUntil(const LineStops& stops) {
    std::array<bool, 256> stopsAt{};
    for (const char stop : stops.firstBytes) {
        stopsAt[static_cast<unsigned char>(stop)] = true;
    }
    PassedLines passed;
    passed.firstLineNumber = lineNumber_;
    const char* const data = input_.data();
    const std::size_t first = lineStart_;
    std::size_t previousEnd = first;
    while (!atEnd_) {
        std::size_t position = lineStart_;
        int64_t indentation = 0;
        for (; position < lineEnd_ && (data[position] == ' ' || data[position] == '\t'); ++position) {
            indentation = TrimmedLine::nextColumn(data[position], indentation);
        }
        if (position < lineEnd_ &&
            (stopsAt[static_cast<unsigned char>(data[position])] || indentation < stops.leastIndentation ||
             (stops.listItemFences && opensListItemFence(input_.substr(lineStart_, lineEnd_ - lineStart_))))) {
            break;
        }
        if (passed.count > 0 && (lineStart_ != previousEnd + 1 || data[previousEnd] != '\n')) {
            passed.joinedByLineFeeds = false;
        }
        previousEnd = lineEnd_;
        ++passed.count;
        if (!nextStart_) {
            atEnd_ = true;
            break;
        }
        lineStart_ = *nextStart_;
        if (lineNumber_) {
            ++*lineNumber_;
        }
        // The next line most often ends in a line feed before any break of another kind.
        const void* feed = lineStart_ < nearestOtherBreak_ && nearestOtherBreak_ != kNotSearched
                               ? std::memchr(data + lineStart_, '\n', nearestOtherBreak_ - lineStart_)
                               : nullptr;
        if (feed) {
            lineEnd_ = static_cast<std::size_t>(static_cast<const char*>(feed) - data);
            nextStart_ = lineEnd_ + 1;
        } else {
            findLineEnd();
        }
    }
    passed.text = input_.substr(first, previousEnd - first);
    return passed;
}

LazySplitLines::Iterator& LazySplitLines::Iterator::operator++() {
    if (!nextStart_) {
        atEnd_ = true;
        return *this;
    }
    lineStart_ = *nextStart_;
    if (lineNumber_) {
        ++*lineNumber_;
    }
    findLineEnd();
    return *this;
}

std::vector<std::string_view> LazySplitLines::split(std::string_view input) {
    std::vector<std::string_view> lines;
    for (Iterator line(input, std::nullopt); !(line == std::default_sentinel); ++line) {
        lines.push_back((*line).untrimmedText());
    }
    return lines;
}

}  // namespace markdown
