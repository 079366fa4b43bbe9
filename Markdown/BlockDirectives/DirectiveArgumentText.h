// The unparsed argument text of a block directive, one segment per source line.
#pragma once

#include "Markdown/Infrastructure/SourceLocation.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

struct DirectiveArgumentText {
    /// One source line's share of the argument text.
    struct LineSegment {
        /// The line from its first character to the end of the argument piece (from code: the
        /// given text).
        std::string untrimmedText;
        /// UTF-8 offset in untrimmedText where the argument piece begins.
        std::size_t parseIndex = 0;
        /// Source range of the argument piece; absent for segments made in code.
        std::optional<SourceRange> range;

        LineSegment(std::string untrimmedText, std::size_t parseIndex,
                    std::optional<SourceRange> range = std::nullopt)
            : untrimmedText(std::move(untrimmedText)), parseIndex(parseIndex), range(std::move(range)) {}

        /// untrimmedText from parseIndex to its end; a parseIndex past the end stops the program.
        std::string_view trimmedText() const;
        /// The start of untrimmedText (always 0); there is nothing to assign.
        std::size_t lineStartIndex() const { return 0; }

        /// Text by canonical equivalence, the same parse offset, and equal ranges.
        friend bool operator==(const LineSegment& a, const LineSegment& b);
    };

    std::vector<LineSegment> segments;

    DirectiveArgumentText() = default;
    /// One segment holding the whole text, line breaks included, parsed from its start.
    explicit DirectiveArgumentText(std::string_view text);
    explicit DirectiveArgumentText(std::vector<LineSegment> segments) : segments(std::move(segments)) {}

    /// True when every segment's untrimmed text holds only spaces and tabs.
    bool isEmpty() const;

    friend bool operator==(const DirectiveArgumentText& a, const DirectiveArgumentText& b) {
        return a.segments == b.segments;
    }
};

}  // namespace markdown
