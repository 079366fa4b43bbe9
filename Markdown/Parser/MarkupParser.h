// The one function that turns Markdown text into a Document through cmark-gfm.
#pragma once

#include "Markdown/Base/Document.h"
#include "Markdown/Infrastructure/SourceLocation.h"
#include "Markdown/Parser/ParseOptions.h"

#include <optional>
#include <string_view>

namespace markdown {

namespace MarkupParser {

/// Parses `text` with GFM tables, strikethrough and task lists into a new tree. Every source
/// location carries `source`. Never fails.
Document parseString(std::string_view text, const std::optional<SourceURL>& source, ParseOptions options);

/// The cmark option word for `options`: cell spans always, smart punctuation and source positions
/// unless disabled.
int cmarkOptions(ParseOptions options);

}  // namespace MarkupParser

}  // namespace markdown
