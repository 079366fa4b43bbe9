/*
 * Turns parsed Markdown block nodes into the element tree. viewAt picks a rule by node kind and
 * recurses through container children with a depth count. It falls back to plain text for HTML,
 * tables and containers past the nesting limit. List rows are made one at a time by
 * forEachListRow, which serves both listView (a whole list at once) and listRows (rows handed to a
 * caller one by one). blocks parses the source, views each top-level block, then adds the footnote
 * definition lines that no block shows.
 */
#include "assistant/render/MarkdownBlockRenderer.h"

#include "assistant/render/MarkdownInlineRenderer.h"
#include "assistant/render/MarkdownPlainTextRenderer.h"

#include "Markdown/Base/Document.h"
#include "Markdown/BlockNodes/CodeBlock.h"
#include "Markdown/BlockNodes/HTMLBlock.h"
#include "Markdown/BlockNodes/Heading.h"
#include "Markdown/BlockNodes/OrderedList.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace assistant::MarkdownBlockRenderer {

namespace {

using markdown::Markup;
using markdown::MarkupKind;
using Axis = StackElement::Axis;

// Text brightness falls from level-one headings through other headings and paragraphs to quote
// text; the quote bar and divider are white at low opacity.
constexpr ElementColor kLevelOneHeadingColor{245, 245, 247, 1.0};
constexpr ElementColor kHeadingColor{232, 232, 236, 1.0};
constexpr ElementColor kParagraphColor{199, 199, 204, 1.0};
constexpr ElementColor kQuoteTextColor{142, 142, 147, 1.0};
constexpr ElementColor kQuoteBarColor{255, 255, 255, 0.10};
constexpr ElementColor kDividerColor{255, 255, 255, 0.05};

MarkdownElement textElement(StyledText text, TextFont font, std::optional<ElementColor> color) {
    TextElement element;
    element.text = std::move(text);
    element.font = font;
    element.color = color;
    return {std::move(element)};
}

// Spacing and padding arrive as doubles or float insets and are stored in the element's float
// fields.
StackElement stack(Axis axis, double spacing, Insets padding = {}) {
    StackElement element;
    element.axis = axis;
    element.spacing = spacing;
    element.padding = padding;
    return element;
}

/// Text as it stands, in the default text colour.
MarkdownElement readableFallback(std::string text) {
    return textElement(StyledText::plain(std::move(text)), TextFont{}, std::nullopt);
}

MarkdownElement viewAt(const Markup& node, int depth);

// Each child is viewed one level deeper than node.
StackElement verticalStackOfChildren(const Markup& node, double spacing, int depth) {
    StackElement children = stack(Axis::vertical, spacing);
    children.children.reserve(static_cast<std::size_t>(node.childCount()));
    for (const Markup& child : node.children()) {
        children.children.push_back(viewAt(child, depth + 1));
    }
    return children;
}

MarkdownElement heading(const markdown::Heading& heading) {
    TextFont font;
    // Levels 1 and 2 use bold title styles, level 3 the unbolded headline, and every other level a
    // bold subheadline.
    switch (heading.level()) {
        case 1: font = {TextStyle::title2, true, false, false}; break;
        case 2: font = {TextStyle::title3, true, false, false}; break;
        case 3: font = {TextStyle::headline, false, false, false}; break;
        default: font = {TextStyle::subheadline, true, false, false}; break;
    }
    return textElement(MarkdownInlineRenderer::attributedText(heading), font,
                       heading.level() == 1 ? kLevelOneHeadingColor : kHeadingColor);
}

/// The number of the first item of an ordered list.
uint64_t startOf(const Markup& list) { return list.as<markdown::OrderedList>()->startIndex(); }

/// The marker of each item of `list`, by its position counted from 0, an ordered list's numbered
/// from `start`.
std::function<std::string(uint64_t)> markerOf(const Markup& list, uint64_t start) {
    // Ordered markers count on from start: with start 3 the items read "3.", "4.", "5."; unordered
    // items all get a bullet.
    if (list.kind() == MarkupKind::orderedList) {
        return [start](uint64_t i) { return std::to_string(start + i) + "."; };
    }
    return [](uint64_t) { return std::string("•"); };
}

/// Each row of a list: its marker and its item's content. Returns the number of rows.
uint64_t forEachListRow(const Markup& list, const std::function<std::string(uint64_t)>& marker, int depth,
                        const std::function<void(MarkdownElement row, const Markup& item)>& take) {
    // position counts the items taken, so after the loop it is the number of rows.
    uint64_t position = 0;
    for (const Markup& item : list.children()) {
        TextElement markerText;
        markerText.text = StyledText::plain(marker(position++));
        // Monospaced digits, a 16-point minimum width and trailing alignment make "9." and "10."
        // end at the same edge; the marker is dimmed and cannot be selected.
        markerText.font = TextFont{TextStyle::callout, false, false, true};
        markerText.secondary = true;
        markerText.selectable = false;
        markerText.fillsWidth = false;
        markerText.minimumWidth = 16;
        markerText.alignment = TextAlignment::trailing;
        StackElement row = stack(Axis::horizontal, 7);
        row.children.reserve(2);
        row.children.push_back({std::move(markerText)});
        // The item's blocks form the row's last child, which a horizontal row gives the width
        // left. The depth + 1 here plus the + 1 in verticalStackOfChildren puts the item's blocks
        // two levels below the list.
        row.children.push_back({verticalStackOfChildren(item, 6, depth + 1)});
        take({std::move(row)}, item);
    }
    return position;
}

// Collects every row into a single listStack, the same stack listRows' callers fill row by row.
MarkdownElement listView(const Markup& list, const std::function<std::string(uint64_t)>& marker, int depth) {
    StackElement rows = listStack();
    forEachListRow(list, marker, depth,
                   [&rows](MarkdownElement row, const Markup&) { rows.children.push_back(std::move(row)); });
    return {std::move(rows)};
}

// The quote's text defaults to the dimmer quote colour, beside a 3-point bar with radius 2, the
// row padded 2 points above and below.
MarkdownElement blockQuote(const Markup& quote, int depth) {
    StackElement content = verticalStackOfChildren(quote, 6, depth);
    content.defaultTextColor = kQuoteTextColor;
    StackElement row = stack(Axis::horizontal, 8, Insets{2, 0, 2, 0});
    row.children.push_back({BarElement{3, 2, kQuoteBarColor}});
    row.children.push_back({std::move(content)});
    return {std::move(row)};
}

/// Whether a node is drawn whole by one rule, without looking at its children as blocks.
bool isLeafBlock(const Markup& node) {
    // The kinds listed count as leaves even when they have children, since their own rule draws
    // the whole node; any other kind is a leaf only when it has no children.
    switch (node.kind()) {
        case MarkupKind::heading:
        case MarkupKind::paragraph:
        case MarkupKind::codeBlock:
        case MarkupKind::htmlBlock:
        case MarkupKind::table:
        case MarkupKind::thematicBreak: return true;
        default: return node.isEmpty();
    }
}

/// The plain text of a block container with the blocks inside it on lines of their own, so the items
/// of a list or the paragraphs of a quote do not run together. Walks without recursion.
std::string linedText(const Markup& container) {
    std::string text;
    const markdown::MarkupChildren::Iterator end;
    // A stack of child iterators stands in for recursion, so deep nesting grows a heap vector and
    // not the call stack; a default-constructed iterator serves as the end of every child range.
    std::vector<markdown::MarkupChildren::Iterator> stack{container.children().begin()};
    while (!stack.empty()) {
        if (stack.back() == end) {
            stack.pop_back();
            continue;
        }
        // The node is copied and its iterator advanced before any push, because push_back may
        // reallocate the vector that back() refers to.
        const Markup node = *stack.back();
        ++stack.back();
        if (!isLeafBlock(node)) {
            stack.push_back(node.children().begin());
            continue;
        }
        std::string line = MarkdownPlainTextRenderer::text(node);
        // The closing line feed of a code block's text is dropped, so joining does not leave a
        // blank line.
        if (node.kind() == MarkupKind::codeBlock && line.ends_with('\n')) {
            line.pop_back();
        }
        // Empty leaves are skipped before the separator is added: leaves "a", "" and "b" give
        // "a\nb".
        if (line.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

MarkdownElement viewAt(const Markup& node, int depth) {
    // Past the limit, leaves are still drawn by their own rule because those rules do not recurse
    // into blocks; only containers are flattened into lined text.
    if (depth >= kMaximumNestingDepth && !isLeafBlock(node)) {
        return readableFallback(linedText(node));
    }
    switch (node.kind()) {
        case MarkupKind::heading: return heading(*node.as<markdown::Heading>());
        case MarkupKind::paragraph:
            return textElement(MarkdownInlineRenderer::attributedText(node), TextFont{}, kParagraphColor);
        case MarkupKind::orderedList:
        case MarkupKind::unorderedList:
            // Unordered lists pass 0 as start, which their marker ignores.
            return listView(node, markerOf(node, node.kind() == MarkupKind::orderedList ? startOf(node) : 0), depth);
        case MarkupKind::blockQuote: return blockQuote(node, depth);
        case MarkupKind::codeBlock: {
            const auto block = *node.as<markdown::CodeBlock>();
            // The code and language are copied into owned strings, so the element does not refer
            // to the parsed document.
            return {CodeBlockElement{std::string(block.code()), std::optional<std::string>(block.language())}};
        }
        case MarkupKind::htmlBlock: return readableFallback(std::string(node.as<markdown::HTMLBlock>()->rawHTML()));
        case MarkupKind::table: return readableFallback(MarkdownPlainTextRenderer::text(node));
        // Padded 4 points above and below.
        case MarkupKind::thematicBreak: return {DividerElement{kDividerColor, Insets{4, 0, 4, 0}}};
        default:
            // Any other container becomes a vertical stack of its children; a childless node of an
            // unlisted kind shows its plain text.
            if (!node.isEmpty()) {
                return {verticalStackOfChildren(node, 6, depth)};
            }
            return readableFallback(MarkdownPlainTextRenderer::text(node));
    }
}

}  // namespace

// Top-level blocks start at depth 0, so the limit counts container levels from the document down.
MarkdownElement view(const Markup& block) { return viewAt(block, 0); }

// Vertical, with 6 points between rows and a 4-point indent at the leading edge.
StackElement listStack() { return stack(Axis::vertical, 6, Insets{0, 4, 0, 0}); }

uint64_t listRows(const Markup& list, std::optional<uint64_t> firstNumber,
                  const std::function<void(MarkdownElement row, const Markup& item)>& take) {
    const bool ordered = list.kind() == MarkupKind::orderedList;
    // Example: an ordered list whose numbering goes on with firstNumber 4 and has three items
    // marks them "4.", "5." and "6." and returns 7. For an unordered list, first is 0 and the
    // result is just the row count.
    const uint64_t first = ordered ? firstNumber.value_or(startOf(list)) : 0;
    // Rows are built at depth 0, as view builds a top-level list, so the nesting limit applies the
    // same way as in a whole-list render.
    return first + forEachListRow(list, markerOf(list, first), 0, take);
}

std::vector<MarkdownElement> footnoteLines(const markdown::Document& document, std::string_view source) {
    // Only the footnote lines no block shows: one read as paragraph text would be shown twice.
    std::vector<MarkdownElement> lines;
    for (std::string& line : MarkdownPlainTextRenderer::footnoteDefinitionsNoBlockShows(document, source)) {
        lines.push_back(readableFallback(std::move(line)));
    }
    return lines;
}

std::vector<MarkdownElement> blockElements(const markdown::Document& document, std::string_view source) {
    std::vector<MarkdownElement> elements;
    // The reserve covers only the top-level blocks; footnote lines may grow the vector past it.
    elements.reserve(static_cast<std::size_t>(document.childCount()));
    for (const Markup& child : document.children()) {
        elements.push_back(view(child));
    }
    for (MarkdownElement& line : footnoteLines(document, source)) {
        elements.push_back(std::move(line));
    }
    return elements;
}

MarkdownElement blocks(std::string_view source) {
    StackElement content = stack(Axis::vertical, 10);
    // The parsed document is a temporary that ends with this statement; every element type holds
    // its own strings, so the tree stays valid after it is gone.
    content.children = blockElements(markdown::Document::parsing(source), source);
    return {std::move(content)};
}

}  // namespace assistant::MarkdownBlockRenderer
