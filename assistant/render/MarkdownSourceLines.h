// The lines of a Markdown source as the line-based scans read them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace assistant {

/// The text cut at every line feed, read one line at a time (a scan of a long answer holds no list
/// of its lines); empty lines count and no line holds its line feed. A carriage return that ends a
/// line (the last one too) is dropped, so CR LF text reads like LF text. A text without a line feed
/// is one line (also the empty text). The lines point into the text.
class MarkdownSourceLines {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        Iterator() = default;
        std::string_view operator*() const { return line_; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return start_ == other.start_; }

    private:
        friend class MarkdownSourceLines;
        Iterator(std::string_view text, std::size_t start);

        std::string_view text_;
        /// Where the line starts; npos past the last line.
        std::size_t start_ = std::string_view::npos;
        /// Where the next line starts; npos on the last line.
        std::size_t next_ = std::string_view::npos;
        std::string_view line_;
    };

    explicit MarkdownSourceLines(std::string_view text) : text_(text) {}
    Iterator begin() const { return Iterator(text_, 0); }
    Iterator end() const { return Iterator(); }

private:
    std::string_view text_;
};

inline MarkdownSourceLines markdownSourceLines(std::string_view text) { return MarkdownSourceLines(text); }

/// The line (counted from 1) that `position` of `text` lies on, its lines ending where the parser
/// ends them: at a line feed, a carriage return, or the two in that order. Costs the text up to it.
template <typename Char>
uint32_t parsedLineAt(std::basic_string_view<Char> text, std::size_t position) {
    position = std::min(position, text.size());
    const std::basic_string_view<Char> before = text.substr(0, position);
    constexpr std::size_t none = std::basic_string_view<Char>::npos;
    // Each line end looked for in turn with a search of the text, which reads bytes many at a time.
    // A carriage return alone ends a line too.
    uint32_t line = 1;
    for (std::size_t at = before.find(Char('\n')); at != none; at = before.find(Char('\n'), at + 1)) {
        ++line;
    }
    for (std::size_t at = before.find(Char('\r')); at != none; at = before.find(Char('\r'), at + 1)) {
        if (at + 1 == text.size() || text[at + 1] != Char('\n')) {
            ++line;
        }
    }
    return line;
}

/// Where line `line` (counted from 1, as `parsedLineAt` counts) of `text` starts: its end when the
/// text has fewer lines.
template <typename Char>
std::size_t parsedLineStart(std::basic_string_view<Char> text, uint32_t line) {
    std::size_t i = 0;
    for (uint32_t at = 1; at < line && i < text.size(); ++i) {
        if (text[i] == Char('\n') || (text[i] == Char('\r') && (i + 1 == text.size() || text[i + 1] != Char('\n')))) {
            ++at;
        }
    }
    return i;
}

}  // namespace assistant
