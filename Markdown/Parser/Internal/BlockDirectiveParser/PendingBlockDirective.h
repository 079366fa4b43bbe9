// A block directive's header as the pre-parser reads it: "@Name", optional "(arguments)" over one
// or more lines, optional "{", and the block up to "}".
#pragma once

#include "Markdown/Infrastructure/Internal/TrimmedLine.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace markdown {

/// A plain value; the dispatcher copies it before every attempt. Each state operation reads a
/// copy of the line it is given, requires its own state (anything else stops the program) and
/// answers whether it accepted the line.
struct PendingBlockDirective {
    enum class ParseState : uint8_t {
        argumentsStart,
        argumentsText,
        argumentsEnd,
        contentsStart,
        contents,
        contentsEnd,  // never entered
        done,
    };

    /// Indentation (columns) of the opening line.
    int64_t atIndentationColumnCount = 0;
    /// Indentation (columns) of the directive's content, fixed by the first non-blank line that
    /// arrives while the directive is open.
    std::optional<int64_t> innerIndentationColumnCount;
    SourceLocation atLocation;
    SourceLocation nameLocation;
    /// The name as written, a view into the input.
    std::string_view name;
    /// The argument text of each line that contributed some, in order.
    std::vector<TrimmedLine::Lex> argumentsText;
    ParseState parseState = ParseState::argumentsStart;
    /// End of what the directive has consumed; its range ends here.
    SourceLocation endLocation;
    /// Content that shares a line with the directive's syntax and belongs inside it: the text
    /// between the braces of a one-line "{ text }", or the text after a "{" on a line that does not
    /// end in "}" (the block's first content line). A view of that input line, cut after the
    /// content and positioned at its start, so its columns are those of the input.
    std::optional<TrimmedLine> pendingLine;
    /// Text after the closing "}" on its line: the directive ends there and the text comes right
    /// after it.
    std::optional<TrimmedLine> trailingLine;
    /// Text after a header ("@Name words", "@Name(a: 1) words") that no "{" follows on its line. The
    /// directive still waits for its "{": when a later line brings it, the text is the block's first
    /// content line; otherwise the text follows the directive.
    std::optional<TrimmedLine> textAfterHeader;

    /// A directive when the rest of `line` starts, after whitespace, with "@" and a name; the
    /// header then reads on along the line. The line must carry a line number.
    static std::optional<PendingBlockDirective> opening(TrimmedLine line);

    bool parseArgumentsStart(TrimmedLine line);
    bool parseArgumentsText(TrimmedLine line);
    bool parseArgumentsEnd(TrimmedLine line);
    bool parseContentsStart(TrimmedLine line);
    bool parseContentsEnd(TrimmedLine line);

private:
    void require(bool inState) const;
    /// Whatever is left on the line after a closing "}" follows the directive, which ends there.
    void keepTrailingText(TrimmedLine line);
    /// Whatever is left on the line after a header without "{" waits for the block to open.
    void keepTextAfterHeader(TrimmedLine line);
};

}  // namespace markdown
