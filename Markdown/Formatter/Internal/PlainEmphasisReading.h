// Reading one printed line of nothing but ASCII letters and digits, spaces, backslashes and
// emphasis delimiters as the parser reads a paragraph, without the parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace markdown::formatting {

/// The outline of the paragraph that `line` reads as (the encoding of the formatter's read-back:
/// text as it is with each run of spaces as one, an emphasis as '\x01', its kind, its children and
/// '\x02', and '\x02' at the end), found as the parser's delimiter runs pair. Nothing where the line
/// holds any other character, could begin another block, or has white space or a backslash at
/// either end: the parser has to read those.
std::optional<std::string> plainEmphasisOutline(std::string_view line);

}  // namespace markdown::formatting
