/*
 * Walks a text line by line; each iterator finds its own line and where the next one starts, so a
 * walk stores no list of lines.
 */
#include "assistant/render/MarkdownSourceLines.h"

namespace assistant {

MarkdownSourceLines::Iterator::Iterator(std::string_view text, std::size_t start) : text_(text), start_(start) {
    const std::size_t end = text.find('\n', start);
    line_ = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line_.ends_with('\r')) {
        line_.remove_suffix(1);
    }
    next_ = end == std::string_view::npos ? std::string_view::npos : end + 1;
}

MarkdownSourceLines::Iterator& MarkdownSourceLines::Iterator::operator++() {
    *this = next_ == std::string_view::npos ? Iterator() : Iterator(text_, next_);
    return *this;
}

}  // namespace assistant
