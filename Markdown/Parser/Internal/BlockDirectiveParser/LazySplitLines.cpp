#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"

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

}  // namespace

LazySplitLines::Iterator::Iterator(std::string_view input, std::optional<SourceURL> source,
                                   std::optional<int64_t> firstLineNumber)
    : input_(input), source_(std::move(source)), lineNumber_(firstLineNumber) {
    findLineEnd();
}

void LazySplitLines::Iterator::findLineEnd() {
    for (std::size_t i = lineStart_; i < input_.size(); ++i) {
        if (const std::size_t length = lineBreakLength(input_, i)) {
            lineEnd_ = i;
            nextStart_ = i + length;
            return;
        }
    }
    lineEnd_ = input_.size();
    nextStart_.reset();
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
