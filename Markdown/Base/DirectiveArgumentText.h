// The unparsed argument text of a block directive, one segment per source line.
#pragma once

#include "Markdown/Base/DirectiveArgument.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace markdown {

struct DirectiveArgumentText {
    /// What reading name/value arguments found wrong, where it has a location.
    struct ParseError {
        /// An argument has the name of an earlier one.
        struct DuplicateArgument {
            std::string name;
            SourceLocation firstLocation;
            SourceLocation duplicateLocation;
            friend bool operator==(const DuplicateArgument&, const DuplicateArgument&) = default;
        };
        /// A quoted literal has no closing '"', a name no ':', or two arguments no ',' between them.
        struct MissingExpectedCharacter {
            char character;
            SourceLocation location;
            friend bool operator==(const MissingExpectedCharacter&, const MissingExpectedCharacter&) = default;
        };
        /// A ',' stands where a name or a value should begin.
        struct UnexpectedCharacter {
            char character;
            SourceLocation location;
            friend bool operator==(const UnexpectedCharacter&, const UnexpectedCharacter&) = default;
        };

        std::variant<DuplicateArgument, MissingExpectedCharacter, UnexpectedCharacter> error;

        friend bool operator==(const ParseError&, const ParseError&) = default;
    };

    /// One source line's share of the argument text.
    struct LineSegment {
        /// The line from its first character to the end of the argument piece (from code: the
        /// given text).
        std::string untrimmedText;
        /// UTF-8 offset in untrimmedText where the argument piece begins.
        std::size_t parseIndex = 0;
        /// Source range of the argument piece; absent for segments made in code.
        std::optional<SourceRange> range;

        LineSegment(std::string text, std::size_t parseStart, std::optional<SourceRange> sourceRange = std::nullopt)
            : untrimmedText(std::move(text)), parseIndex(parseStart), range(std::move(sourceRange)) {}

        /// untrimmedText from parseIndex to its end; a parseIndex past the end stops the program.
        std::string_view trimmedText() const MARKDOWN_LIFETIMEBOUND;
        /// The start of untrimmedText (always 0); there is nothing to assign.
        std::size_t lineStartIndex() const { return 0; }

        /// Text by canonical equivalence, the same parse offset, and equal ranges.
        friend bool operator==(const LineSegment& a, const LineSegment& b);

        /// The arguments of this segment's trimmed text: comma-separated `name: value` pairs, the
        /// first of them possibly a bare value; names and values are quoted or unquoted literals in
        /// which a backslash escapes the next character (and stays). Never fails: what cannot be
        /// read is skipped up to the next comma, and errors are appended where the segment has a
        /// range to locate them.
        std::vector<DirectiveArgument> parseNameValueArguments(std::vector<ParseError>& parseErrors) const;
    };

    std::vector<LineSegment> segments;

    DirectiveArgumentText() = default;
    /// One segment holding the whole text, line breaks included, parsed from its start.
    explicit DirectiveArgumentText(std::string_view text);
    explicit DirectiveArgumentText(std::vector<LineSegment> lineSegments) : segments(std::move(lineSegments)) {}

    /// True when every segment's untrimmed text holds only spaces and tabs.
    bool isEmpty() const;

    /// The arguments of every segment in order. Appends, after each segment's own errors, a
    /// duplicate error for each argument named like an earlier one, and at the end a missing ','
    /// for each argument but the last that had no trailing comma.
    std::vector<DirectiveArgument> parseNameValueArguments(std::vector<ParseError>& parseErrors) const;
    /// The same, discarding the errors.
    std::vector<DirectiveArgument> parseNameValueArguments() const;

    friend bool operator==(const DirectiveArgumentText& a, const DirectiveArgumentText& b) {
        return a.segments == b.segments;
    }
};

}  // namespace markdown
