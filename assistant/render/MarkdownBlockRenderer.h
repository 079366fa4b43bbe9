// The element tree of an answer's blocks: headings, paragraphs, lists, quotes, code blocks, thematic
// breaks, and readable text for tables, HTML and the rest.
#pragma once

#include "assistant/render/MarkdownElement.h"

#include "Markdown/Base/Document.h"
#include "Markdown/Base/Markup.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace assistant::MarkdownBlockRenderer {

/// Block containers nested deeper than this are shown as their plain text, one line or more per
/// block inside them. No real answer nests so deep; the limit keeps hostile input from building
/// element and widget trees thousands of levels deep.
inline constexpr int kMaximumNestingDepth = 16;

/// The block view of a Markdown source: a vertical stack (spacing 10) of the parsed document's
/// top-level blocks, then one text per footnote definition line of the source that no block shows.
MarkdownElement blocks(std::string_view source);

/// The elements of that stack: one per top-level block of `document` (parsed from `source`), then
/// one per footnote definition line of `source` that no block shows (the parser dropped it as a
/// link reference definition).
std::vector<MarkdownElement> blockElements(const markdown::Document& document, std::string_view source);

/// The element of one block node, with its children for containers.
MarkdownElement view(const markdown::Markup& block);

/// The stack that holds the rows of a list, without them.
StackElement listStack();
/// The rows of a top-level list one at a time, as its element holds them in a `listStack`: so a
/// long list is made a row at a time. `firstNumber`, when given, numbers an ordered list's items from
/// it instead of from the list's start: for the items that go on with a list begun before them.
/// Returns the number an item after the last would have.
uint64_t listRows(const markdown::Markup& list, std::optional<uint64_t> firstNumber,
                  const std::function<void(MarkdownElement row, const markdown::Markup& item)>& take);

/// One text per footnote definition line of `source` that no block of `document` shows.
std::vector<MarkdownElement> footnoteLines(const markdown::Document& document, std::string_view source);

}  // namespace assistant::MarkdownBlockRenderer
