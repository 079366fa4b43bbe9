// The plain text of any node of an answer, and the footnote definition lines of its source, for
// which the document tree has no node.
#pragma once

#include "Markdown/Base/Document.h"
#include "Markdown/Base/Markup.h"

#include <string>
#include <string_view>
#include <vector>

namespace assistant::MarkdownPlainTextRenderer {

/// A text's string, the code of inline code and code blocks, the raw HTML of HTML nodes, a line feed
/// for soft and hard breaks; every other node joins the non-empty texts of its children, with a line
/// feed for a table, its head and its body, " | " for a table row and nothing for the rest. So a
/// table reads: header cells one per line, then one line per body row. Computed without recursion.
std::string text(const markdown::Markup& node);

/// The lines of the source that look like footnote definitions: after trimming spaces (category Zs)
/// and tabs, they start with "[^" and hold "]:" with at least one character between the two. Each
/// line as it stands in the source, in source order (lines are cut as markdownSourceLines does).
std::vector<std::string> unsupportedFootnoteDefinitions(std::string_view source);

/// Those of the footnote definition lines of `source` that no block of `document` (parsed from
/// `source`) shows: the lines the parser took as link reference definitions, which leave no node.
/// A line read as the text of a paragraph, a code block or any other block is left out, so that it
/// is not shown twice. Containers (quotes, lists) do not count as showing their lines; only the
/// blocks inside them do. Computed without recursion.
std::vector<std::string> footnoteDefinitionsNoBlockShows(const markdown::Document& document, std::string_view source);

}  // namespace assistant::MarkdownPlainTextRenderer
