// The plain-text form of a node.
#pragma once

#include "Markdown/Base/Markup.h"

#include <string>

namespace markdown {

/// The plain text of a node: a text's string, "`code`" for inline code, "``destination``" for a
/// symbol link, "\n" for a line break, " " for a soft break, a strikethrough's children between "~",
/// and for every other node its inline children's plain texts joined without separator (children
/// that are not inlines give nothing). Computed without recursion.
std::string plainTextOf(const Markup& node);

}  // namespace markdown
