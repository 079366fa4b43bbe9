// How the lines of a directive's arguments stand when printed: where each begins, whether a
// closing parenthesis after the last would be read as part of it, and the column the directive's
// block is read from when the arguments continue on later lines.
#pragma once

#include "Markdown/BlockDirectives/BlockDirective.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace markdown::formatting {

/// The text of an argument segment from its parse index on; a parse index past the end (set by
/// hand) leaves nothing.
std::string_view argumentLine(const DirectiveArgumentText::LineSegment& segment);

/// Whether a ")" right after a line of directive arguments would read back as part of that line's
/// text: after an unclosed quote, after a backslash, or after a character that joins the next one.
bool argumentLineKeepsParenthesis(std::string_view text);

/// Where a directive's block is read from when its arguments continue on later lines: the parser
/// takes the indentation of the first of them that is not blank (the line of a lone closing
/// parenthesis included) as the indentation of the block.
std::optional<int64_t> argumentContinuationColumn(const BlockDirective& node);

}  // namespace markdown::formatting
