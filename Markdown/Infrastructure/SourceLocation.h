// Positions in a Markdown source text: locations, half-open ranges and suggested replacements.
#pragma once

#include "Markdown/Infrastructure/LifetimeBound.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace markdown {

/// The file a source text came from: a URL text ("file:///tmp/notes.md") or a plain path. Only its
/// equality, its hash and its path are ever asked for. Copies share one immutable text.
class SourceURL {
public:
    explicit SourceURL(std::string text);

    /// The URL as given.
    const std::string& text() const MARKDOWN_LIFETIMEBOUND { return *text_; }
    /// The path of the URL, percent-decoded ("/tmp/notes.md"); a text without a scheme is a path.
    std::string path() const;

    friend bool operator==(const SourceURL& a, const SourceURL& b) { return a.text() == b.text(); }

private:
    std::shared_ptr<const std::string> text_;
};

/// A line (from 1) and a column in UTF-8 bytes (from 1), with the optional source file.
/// Nothing is validated: zero or negative numbers are stored and printed as given.
struct SourceLocation {
    int64_t line = 0;
    int64_t column = 0;
    std::optional<SourceURL> source;

    SourceLocation() = default;
    SourceLocation(int64_t atLine, int64_t atColumn, std::optional<SourceURL> inSource = std::nullopt)
        : line(atLine), column(atColumn), source(std::move(inSource)) {}

    /// "line:column", preceded by "path:" when the source has a non-empty path.
    std::string description() const;

    /// Line, column and source all equal.
    friend bool operator==(const SourceLocation& a, const SourceLocation& b) {
        return a.line == b.line && a.column == b.column && a.source == b.source;
    }
    /// Ordering by line, then column; the source takes no part.
    friend bool operator<(const SourceLocation& a, const SourceLocation& b) {
        return a.line < b.line || (a.line == b.line && a.column < b.column);
    }
    friend bool operator>(const SourceLocation& a, const SourceLocation& b) { return b < a; }
    friend bool operator<=(const SourceLocation& a, const SourceLocation& b) { return !(b < a); }
    friend bool operator>=(const SourceLocation& a, const SourceLocation& b) { return !(a < b); }
};

/// A half-open range of locations: from the first byte that belongs to it up to, not including,
/// the upper bound. A lower bound after the upper bound stops the program.
class SourceRange {
public:
    SourceRange(SourceLocation start, SourceLocation end);

    const SourceLocation& start() const MARKDOWN_LIFETIMEBOUND { return lower_; }
    const SourceLocation& end() const MARKDOWN_LIFETIMEBOUND { return upper_; }
    /// Replaces the lower bound; a value after the upper bound stops the program.
    void setStart(SourceLocation start);
    /// Replaces the upper bound; a value before the lower bound stops the program.
    void setEnd(SourceLocation end);

    /// "3:7" for an empty range, "3:7-4:1" otherwise. With includePath, the lower bound's path
    /// (when it has one) is named once in front ("/tmp/a.md:3:7-4:1"), and the upper bound's too
    /// when it differs from the lower bound's; without it no path is printed.
    std::string diagnosticDescription(bool includePath) const;

    friend bool operator==(const SourceRange& a, const SourceRange& b) {
        return a.lower_ == b.lower_ && a.upper_ == b.upper_;
    }

private:
    SourceLocation lower_;
    SourceLocation upper_;
};

/// A suggested edit: the text to put in place of a range.
struct Replacement {
    SourceRange range;
    std::string replacementText;

    Replacement(SourceRange replacedRange, std::string text)
        : range(std::move(replacedRange)), replacementText(std::move(text)) {}

    /// The range with its path, ": fixit: ", then the replacement text ("3:7-3:12: fixit: Hello").
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

}  // namespace markdown

template <>
struct std::hash<markdown::SourceURL> {
    std::size_t operator()(const markdown::SourceURL& url) const noexcept {
        return std::hash<std::string>{}(url.text());
    }
};

template <>
struct std::hash<markdown::SourceLocation> {
    std::size_t operator()(const markdown::SourceLocation& location) const noexcept;
};
