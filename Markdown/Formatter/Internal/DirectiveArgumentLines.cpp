/*
 * Reads a block directive's argument lines the way the formatter prints them. argumentLine cuts
 * each segment at its parse index. argumentLineKeepsParenthesis appends ")" and walks grapheme
 * clusters through DirectiveArgumentsEnd to see whether that ")" would close the arguments.
 * argumentContinuationColumn uses both to find the column the block is indented from.
 */
#include "Markdown/Formatter/Internal/DirectiveArgumentLines.h"

#include "Markdown/Base/Internal/DirectiveArgumentsEnd.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <algorithm>
#include <string>

namespace markdown::formatting {

namespace {

/// The column a line's leading spaces and tabs reach, a tab going on to the next multiple of four.
int64_t indentationColumns(std::string_view line) {
    int64_t columns = 0;
    for (const char c : line) {
        if (c != ' ' && c != '\t') {
            break;
        }
        // A tab rounds up to the next multiple of four: from column 2 it reaches 4, and from
        // column 4 it reaches 8.
        columns = c == '\t' ? (columns / 4 + 1) * 4 : columns + 1;
    }
    return columns;
}

}  // namespace

std::string_view argumentLine(const DirectiveArgumentText::LineSegment& segment) {
    return std::string_view(segment.untrimmedText).substr(std::min(segment.parseIndex, segment.untrimmedText.size()));
}

bool argumentLineKeepsParenthesis(std::string_view text) {
    std::string line(text);
    line += ')';
    DirectiveArgumentsEnd argumentsEnd;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = unicode::graphemeClusterEnd(line, at);
        if (argumentsEnd.isAt(std::string_view(line).substr(at, end - at))) {
            // Only an end found exactly at the appended ")" means the parenthesis closes the
            // arguments.
            return at != text.size();
        }
        at = end;
    }
    // No end was found, so the ")" was taken into the text, for example inside a quote or a
    // grapheme cluster.
    return true;
}

std::optional<int64_t> argumentContinuationColumn(const BlockDirective& node) {
    const auto& segments = node.argumentText().segments;
    // Index 0 is skipped because it is the directive's own line, not a continuation.
    for (std::size_t index = 1; index < segments.size(); ++index) {
        const std::string_view line = argumentLine(segments[index]);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            return indentationColumns(line);
        }
    }
    // When every later line is blank, a lone ")" printed at column 0 becomes the first non-blank
    // line.
    if (!segments.empty() && argumentLineKeepsParenthesis(argumentLine(segments.back()))) {
        return 0;
    }
    return std::nullopt;
}

}  // namespace markdown::formatting
