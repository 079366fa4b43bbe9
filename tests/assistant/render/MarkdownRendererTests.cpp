/*
 * Checks the assistant's Markdown rendering. MarkdownBlockRenderer turns a source into a tree of
 * stack, text, code block, bar and divider elements, and the tests compare its layout fields
 * exactly. MarkdownInlineRenderer turns a paragraph into styled runs and filters link
 * destinations. MarkdownPlainTextRenderer flattens parsed nodes to text and picks out footnote
 * definition lines. The helpers at the top unwrap elements with `as<>`. The two tree walkers use
 * explicit stacks instead of recursion, so walking a very deep tree cannot overflow the test's own
 * call stack.
 */
#include "assistant/render/MarkdownBlockRenderer.h"
#include "assistant/render/MarkdownInlineRenderer.h"
#include "assistant/render/MarkdownPlainTextRenderer.h"

#include "Markdown/Base/Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assistant {
namespace {

using Axis = StackElement::Axis;
using enum InlinePresentationIntent;

// Unwraps the root that blocks() returns, which is expected to be a StackElement. A root of any
// other kind is recorded as a test failure.
const StackElement& rootOf(const MarkdownElement& element) {
    const StackElement* stack = element.as<StackElement>();
    EXPECT_NE(stack, nullptr);
    return *stack;
}

/// The top-level elements of a rendered source.
std::vector<MarkdownElement> render(const std::string& source) {
    // Tests index the top-level blocks directly. Footnote fallback lines appear after the
    // document's own blocks as extra children of this list.
    return rootOf(MarkdownBlockRenderer::blocks(source)).children;
}

// When the element is not text, the failure is already recorded by the EXPECT. The function then
// returns a shared, empty, static TextElement, so the caller still gets a reference that lives for
// the whole run and the test can go on.
const TextElement& textOf(const MarkdownElement& element) {
    const TextElement* text = element.as<TextElement>();
    EXPECT_NE(text, nullptr);
    static const TextElement none;
    return text ? *text : none;
}

// Works like textOf for stacks, falling back to one static empty StackElement.
const StackElement& stackOf(const MarkdownElement& element) {
    const StackElement* stack = element.as<StackElement>();
    EXPECT_NE(stack, nullptr);
    static const StackElement none;
    return stack ? *stack : none;
}

/// The runs of the first paragraph of a source.
std::vector<StyledRun> runsOf(const std::string& source) {
    // Renders only child 0, so callers pass a source whose first block is a paragraph. Any later
    // blocks are ignored.
    const markdown::Document document = markdown::Document::parsing(source);
    return MarkdownInlineRenderer::attributedText(*document.child(0)).runs;
}

// Each list row is a stack whose first child is the marker text. `.at(0)` throws on a row with no
// children. For "7. seven\n8. eight" this yields "7." and "8.".
std::vector<std::string> markersOf(const StackElement& list) {
    std::vector<std::string> markers;
    for (const MarkdownElement& row : list.children) {
        markers.push_back(textOf(stackOf(row).children.at(0)).text.string());
    }
    return markers;
}

/// The depth of the element tree (a lone element has depth 1).
int depthOf(const MarkdownElement& root) {
    // Visits the tree depth first. The root counts as 1 and each stack's children count one
    // deeper. Only StackElement has children here, so code blocks, bars and dividers end a branch.
    // A root stack holding a single text has depth 2.
    int deepest = 0;
    std::vector<std::pair<const MarkdownElement*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (const StackElement* stack = element->as<StackElement>()) {
            for (const MarkdownElement& child : stack->children) {
                pending.push_back({&child, depth + 1});
            }
        }
    }
    return deepest;
}

/// Every text of the element tree, in order.
std::string allText(const MarkdownElement& root) {
    std::string text;
    std::vector<const MarkdownElement*> pending{&root};
    while (!pending.empty()) {
        const MarkdownElement* element = pending.back();
        pending.pop_back();
        if (const TextElement* leaf = element->as<TextElement>()) {
            text += leaf->text.string() + "\n";
        } else if (const StackElement* stack = element->as<StackElement>()) {
            // Children are pushed in reverse, so popping them from the back yields them in source
            // order. Each text is followed by "\n".
            for (auto child = stack->children.rbegin(); child != stack->children.rend(); ++child) {
                pending.push_back(&*child);
            }
        }
    }
    return text;
}

// Even an empty source yields the root stack, with its axis and spacing already set and no
// children.
TEST(MarkdownBlockRenderer, EmptySourceIsAnEmptyStack) {
    const MarkdownElement root = MarkdownBlockRenderer::blocks("");
    EXPECT_EQ(rootOf(root).axis, Axis::vertical);
    EXPECT_EQ(rootOf(root).spacing, 10);
    EXPECT_TRUE(rootOf(root).children.empty());
}

// The ATX level-one heading and the "=" underline heading share one style and color. Level three
// uses headline with the first flag off. Levels four to six all collapse onto the same subheadline
// style.
TEST(MarkdownBlockRenderer, HeadingsByLevel) {
    struct Case {
        std::string source;
        TextFont font;
        ElementColor color;
    };
    const ElementColor first{245, 245, 247, 1.0};
    const ElementColor other{232, 232, 236, 1.0};
    const std::vector<Case> cases = {
        {"# Title", {TextStyle::title2, true, false, false}, first},
        {"Title\n=====", {TextStyle::title2, true, false, false}, first},
        {"## Title", {TextStyle::title3, true, false, false}, other},
        {"### Title", {TextStyle::headline, false, false, false}, other},
        {"#### Title", {TextStyle::subheadline, true, false, false}, other},
        {"##### Title", {TextStyle::subheadline, true, false, false}, other},
        {"###### Title", {TextStyle::subheadline, true, false, false}, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::vector<MarkdownElement> blocks = render(c.source);
        ASSERT_EQ(blocks.size(), 1u);
        const TextElement& heading = textOf(blocks[0]);
        EXPECT_EQ(heading.text.string(), "Title");
        EXPECT_EQ(heading.font, c.font);
        EXPECT_EQ(heading.color, c.color);
        EXPECT_TRUE(heading.selectable);
        EXPECT_TRUE(heading.fillsWidth);
    }
}

TEST(MarkdownBlockRenderer, ParagraphKeepsItsLineBreaks) {
    // A soft line break stays as "\n" inside one run, with no intent and no link.
    const std::vector<MarkdownElement> blocks = render("first line\nsecond line");
    ASSERT_EQ(blocks.size(), 1u);
    const TextElement& paragraph = textOf(blocks[0]);
    EXPECT_EQ(paragraph.text.runs, (std::vector<StyledRun>{{"first line\nsecond line", none, std::nullopt}}));
    EXPECT_EQ(paragraph.font, TextFont{});
    EXPECT_EQ(paragraph.color, (ElementColor{199, 199, 204, 1.0}));
}

// The marker text comes from each item's number, so a list starting at 7 reads "7.", "8.". Each
// row is a horizontal stack of the marker and a vertical content stack. The marker is
// trailing-aligned within a minimum width of 16, uses monospaced digits, takes the secondary style
// with no color of its own, and cannot be selected.
TEST(MarkdownBlockRenderer, OrderedListStartingAtSeven) {
    const std::vector<MarkdownElement> blocks = render("7. seven\n8. eight\n");
    ASSERT_EQ(blocks.size(), 1u);
    const StackElement& list = stackOf(blocks[0]);
    EXPECT_EQ(list.axis, Axis::vertical);
    EXPECT_EQ(list.spacing, 6);
    EXPECT_EQ(list.padding, (Insets{0, 4, 0, 0}));
    EXPECT_EQ(markersOf(list), (std::vector<std::string>{"7.", "8."}));

    const StackElement& row = stackOf(list.children.at(1));
    EXPECT_EQ(row.axis, Axis::horizontal);
    EXPECT_EQ(row.spacing, 7);
    const TextElement& marker = textOf(row.children.at(0));
    EXPECT_TRUE(marker.font.monospacedDigits);
    EXPECT_TRUE(marker.secondary);
    EXPECT_FALSE(marker.color.has_value());
    EXPECT_FALSE(marker.selectable);
    EXPECT_FALSE(marker.fillsWidth);
    EXPECT_EQ(marker.minimumWidth, 16);
    EXPECT_EQ(marker.alignment, TextAlignment::trailing);
    const StackElement& content = stackOf(row.children.at(1));
    EXPECT_EQ(content.spacing, 6);
    EXPECT_EQ(textOf(content.children.at(0)).text.string(), "eight");
}

// The inner ordered list is the second child of the first item's content stack, right after
// "outer". It is not a sibling of the outer rows, and it keeps the same padding as a top-level
// list.
TEST(MarkdownBlockRenderer, NestedListIsDrawnInsideItsItem) {
    const std::vector<MarkdownElement> blocks = render("- outer\n  1. inner\n  2. more\n- last\n");
    ASSERT_EQ(blocks.size(), 1u);
    const StackElement& outer = stackOf(blocks[0]);
    EXPECT_EQ(markersOf(outer), (std::vector<std::string>{"•", "•"}));
    const StackElement& firstItem = stackOf(stackOf(outer.children.at(0)).children.at(1));
    ASSERT_EQ(firstItem.children.size(), 2u);
    EXPECT_EQ(textOf(firstItem.children[0]).text.string(), "outer");
    const StackElement& inner = stackOf(firstItem.children[1]);
    EXPECT_EQ(inner.padding, (Insets{0, 4, 0, 0}));
    EXPECT_EQ(markersOf(inner), (std::vector<std::string>{"1.", "2."}));
}

// The quote is drawn as a horizontal row: a bar, then a content stack. The content stack carries a
// default text color. The paragraph keeps its own color, while the table text has no color and so
// takes that default.
TEST(MarkdownBlockRenderer, QuoteIsABarBesideItsContent) {
    const std::vector<MarkdownElement> blocks = render("> quoted *words*\n>\n> | a |\n> |---|\n> | b |\n");
    ASSERT_EQ(blocks.size(), 1u);
    const StackElement& row = stackOf(blocks[0]);
    EXPECT_EQ(row.axis, Axis::horizontal);
    EXPECT_EQ(row.spacing, 8);
    EXPECT_EQ(row.padding, (Insets{2, 0, 2, 0}));
    const BarElement* bar = row.children.at(0).as<BarElement>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width, 3);
    EXPECT_EQ(bar->cornerRadius, 2);
    EXPECT_EQ(bar->fill, (ElementColor{255, 255, 255, 0.10}));
    const StackElement& content = stackOf(row.children.at(1));
    EXPECT_EQ(content.spacing, 6);
    EXPECT_EQ(content.defaultTextColor, (ElementColor{142, 142, 147, 1.0}));
    ASSERT_EQ(content.children.size(), 2u);
    EXPECT_EQ(textOf(content.children[0]).color, (ElementColor{199, 199, 204, 1.0}));  // the paragraph's own
    EXPECT_EQ(textOf(content.children[1]).color, std::nullopt);                        // the table takes the quote's
}

// The table is flattened into text. Header cells go one to a line. Each body row is joined with "
// | " and its empty cells are dropped, so "| c |  |" becomes "c". With no color, the text takes
// whatever default surrounds it.
TEST(MarkdownBlockRenderer, TableIsShownAsReadableText) {
    const std::vector<MarkdownElement> blocks = render("| Name | Kind |\n|---|---|\n| a | b |\n| c |  |\n");
    ASSERT_EQ(blocks.size(), 1u);
    const TextElement& table = textOf(blocks[0]);
    EXPECT_EQ(table.text.string(), "Name\nKind\na | b\nc");
    EXPECT_EQ(table.font, TextFont{});
    EXPECT_EQ(table.color, std::nullopt);
    EXPECT_TRUE(table.selectable);
}

TEST(MarkdownBlockRenderer, CodeBlocksHtmlAndBreaks) {
    const std::vector<MarkdownElement> blocks =
        render("```python\nprint(1)\n```\n\n<div>\n<b>raw</b>\n</div>\n\nabove\n\n---\n\nbelow\n\n    indented\n");
    // The six blocks are: fenced code, the HTML block kept verbatim as text, "above", the divider,
    // "below", and the indented code. Blocks 2 and 4 are plain paragraphs and go unchecked here.
    ASSERT_EQ(blocks.size(), 6u);
    const CodeBlockElement* fenced = blocks[0].as<CodeBlockElement>();
    ASSERT_NE(fenced, nullptr);
    // Fenced code keeps its final "\n" and takes its info string as the language. Indented code
    // has no language.
    EXPECT_EQ(fenced->code, "print(1)\n");
    EXPECT_EQ(fenced->language, "python");
    EXPECT_EQ(textOf(blocks[1]).text.string(), "<div>\n<b>raw</b>\n</div>\n");
    const DividerElement* divider = blocks[3].as<DividerElement>();
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->background, (ElementColor{255, 255, 255, 0.05}));
    EXPECT_EQ(divider->padding, (Insets{4, 0, 4, 0}));
    const CodeBlockElement* indented = blocks[5].as<CodeBlockElement>();
    ASSERT_NE(indented, nullptr);
    EXPECT_EQ(indented->code, "indented\n");
    EXPECT_EQ(indented->language, std::nullopt);
}

TEST(MarkdownBlockRenderer, FootnoteLinesFollowTheBlocks) {
    // The parser reads the first definition as a link reference definition and drops it: it follows
    // the blocks. The second is paragraph text, which its paragraph shows.
    const std::vector<MarkdownElement> blocks =
        render("Claim[^1][^2].\r\n\r\n[^1]: https://example.test\r\n\r\n[^2]: A note.\r\n");
    // Two paragraphs come from the parser, and the dropped definition is appended as a third block
    // with no color. The CR LF line ends do not reach the rendered strings.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(textOf(blocks[0]).text.string(), "Claim[^1][^2].");
    EXPECT_EQ(textOf(blocks[1]).text.string(), "[^2]: A note.");
    EXPECT_EQ(textOf(blocks[2]).text.string(), "[^1]: https://example.test");
    EXPECT_EQ(textOf(blocks[2]).color, std::nullopt);
}

// A footnote definition line is appended only when the parser dropped it. Lines that some block
// already shows, such as paragraph text, a lazy continuation line or code, are not repeated. An
// appended line keeps its source indentation, as the list-item case shows.
TEST(MarkdownBlockRenderer, AFootnoteLineIsShownOnce) {
    struct Case {
        const char* what;
        std::string source;
        /// The lines after the document's blocks.
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"a note in words is paragraph text", "Claim[^1].\n\n[^1]: The note.\n", {}},
        {"a note of one link is a reference definition",
         "Claim[^1].\n\n[^1]: https://example.test\n",
         {"[^1]: https://example.test"}},
        {"a definition before a paragraph's text",
         "[^1]: https://example.test\nMore text\n",
         {"[^1]: https://example.test"}},
        {"a paragraph's lazy line", "Claim.\n[^1]: https://example.test\n", {}},
        {"code shows its lines", "```\n[^1]: https://example.test\n```\n\n    [^2]: https://example.test\n", {}},
        {"a list item shows only its blocks' lines",
         "- item\n\n  [^1]: https://example.test\n\n  [^2]: A note.\n",
         {"  [^1]: https://example.test"}},
        {"both kinds, in source order",
         "[^1]: The first note.\n\n[^2]: https://example.test\n\n[^3]: The third note.\n\n[^4]: https://example.test\n",
         {"[^2]: https://example.test", "[^4]: https://example.test"}},
        {"a carriage return alone ends a line for the parser",
         "A\r\rB\n\n[^1]: https://example.test\n",
         {"[^1]: https://example.test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MarkdownElement> elements = render(c.source);
        // The block count comes from parsing the same source again. The ASSERT ensures the
        // renderer never emits fewer top-level elements than the document has blocks, so every
        // element past that count is a fallback line.
        const auto blockCount = static_cast<std::size_t>(markdown::Document::parsing(c.source).childCount());
        ASSERT_GE(elements.size(), blockCount);
        std::vector<std::string> after;
        for (std::size_t i = blockCount; i < elements.size(); ++i) after.push_back(textOf(elements[i]).text.string());
        EXPECT_EQ(after, c.after);
    }
}

// A line counts when, after leading whitespace (including U+3000), it opens with "[^" and has a
// non-empty label that ends at some later "]:". The line comes back unchanged, with its
// indentation and trailing tab. A "\r" before a line feed is dropped, and an empty label or a
// missing colon gives nothing.
TEST(MarkdownPlainTextRenderer, FootnoteDefinitionLines) {
    struct Case {
        std::string source;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"[^1]: A note.", {"[^1]: A note."}},
        {"[^]: nothing between", {}},
        {"  [^a]: indented\t", {"  [^a]: indented\t"}},
        {"\u3000[^a]: ideographic space", {"\u3000[^a]: ideographic space"}},
        {"[^a] b c]: late colon", {"[^a] b c]: late colon"}},
        {"[^a] no colon", {}},
        {"text [^1]: not at the start", {}},
        {"one\n[^x]: two\n\n[^y]: three\r\n", {"[^x]: two", "[^y]: three"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkdownPlainTextRenderer::unsupportedFootnoteDefinitions(c.source), c.expected) << c.source;
    }
}

// Inline markers are dropped, but raw inline HTML is kept. A hard break loses its trailing spaces
// and becomes "\n". The paragraphs of a quote are joined with no separator, giving "onetwo". Code
// keeps its final newline, an image yields its flattened alt text, and tables flatten as in the
// block renderer.
TEST(MarkdownPlainTextRenderer, TextOfNodes) {
    struct Case {
        std::string source;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"*a* `b` **c** <i>d</i>", "a b c <i>d</i>"},
        {"line\nnext  \nhard", "line\nnext\nhard"},
        {"> one\n>\n> two", "onetwo"},
        {"```\ncode\n```", "code\n"},
        {"![alt *text*](x.png)", "alt text"},
        {"| a | b | c |\n|---|---|---|\n| a |  | c |", "a\nb\nc\na | c"},
    };
    for (const Case& c : cases) {
        const markdown::Document document = markdown::Document::parsing(c.source);
        EXPECT_EQ(MarkdownPlainTextRenderer::text(*document.child(0)), c.expected) << c.source;
    }
}

TEST(MarkdownInlineRenderer, StylesCombineAndLinksCarryThrough) {
    // Nested emphasis gives the inner run the bitwise or of both intents.
    EXPECT_EQ(runsOf("*it **both***"),
              (std::vector<StyledRun>{{"it ", emphasized, std::nullopt},
                                      {"both", emphasized | stronglyEmphasized, std::nullopt}}));
    // The link destination is copied onto every run inside the link, including code and image
    // runs. An image becomes a bracketed placeholder label followed by its alt text.
    EXPECT_EQ(runsOf("[see `code` ![pic](p.png)](https://a.test/x)"),
              (std::vector<StyledRun>{{"see ", none, "https://a.test/x"},
                                      {"code", code, "https://a.test/x"},
                                      {" [图片: pic]", none, "https://a.test/x"}}));
    // An image with empty alt text gives the bracketed label alone. Inline HTML such as "<br/>"
    // stays literal text.
    EXPECT_EQ(runsOf("~~gone~~ ![](p.png) a<br/>b"),
              (std::vector<StyledRun>{{"gone", strikethrough, std::nullopt}, {" [图片] a<br/>b", none, std::nullopt}}));
}

// Only http and https destinations, with a scheme in any letter case, and mailto destinations
// become links. Each needs something after the scheme and no spaces. Other schemes, relative paths
// and fragments all map to no link.
TEST(MarkdownInlineRenderer, OnlyWebAndMailLinksBecomeLinks) {
    struct Case {
        std::string destination;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases = {
        {"https://example.test/a?b=c#d", "https://example.test/a?b=c#d"},
        {"HTTP://EXAMPLE.TEST", "HTTP://EXAMPLE.TEST"},
        {"mailto:someone@example.test", "mailto:someone@example.test"},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"vscode://open?x", std::nullopt},
        {"ssh://host", std::nullopt},
        {"/relative/path", std::nullopt},
        {"#anchor", std::nullopt},
        {"https://", std::nullopt},
        {"mailto:", std::nullopt},
        {"https://exa mple.test", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkdownInlineRenderer::linkURL(c.destination), c.link) << c.destination;
    }
    // A rejected destination still shows the link text, but the run carries no link. An autolink
    // gives a run whose text and link are the same.
    EXPECT_EQ(runsOf("[click](file:///bin/sh)"), (std::vector<StyledRun>{{"click", none, std::nullopt}}));
    EXPECT_EQ(runsOf("<https://a.test>"), (std::vector<StyledRun>{{"https://a.test", none, "https://a.test"}}));
}

TEST(MarkdownBlockRenderer, DeepNestingEndsInPlainText) {
    struct Case {
        std::string name;
        std::string source;
    };
    // Quotes, list markers, emphasis runs and nested images are each stacked 10,000 deep.
    constexpr int levels = 10000;
    std::string quotes;
    std::string lists;
    for (int i = 0; i < levels; ++i) {
        quotes += "> ";
        lists += "- ";
    }
    const std::vector<Case> cases = {
        {"quotes", quotes + "deep"},
        {"lists", lists + "deep"},
        {"emphasis", std::string(levels, '*') + "deep" + std::string(levels, '*')},
        {"images",
         [&] {
             std::string s;
             for (int i = 0; i < levels; ++i) s += "![";
             s += "deep";
             for (int i = 0; i < levels; ++i) s += "](x)";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkdownElement root = MarkdownBlockRenderer::blocks(c.source);
        // The tree stays within four times the renderer's nesting limit, yet the innermost word
        // still appears. Content past the limit is therefore kept as text rather than dropped.
        EXPECT_LE(depthOf(root), 4 * MarkdownBlockRenderer::kMaximumNestingDepth);
        EXPECT_NE(allText(root).find("deep"), std::string::npos);
    }
}

TEST(MarkdownBlockRenderer, BlocksPastTheDepthLimitKeepTheirLineBreaks) {
    // Lists nested twelve deep: from the ninth level on, the blocks become text, one block a line.
    std::string source;
    std::string indent;
    // Level n is indented by 2·(n−1) spaces, so each item nests inside the one above it.
    for (int level = 1; level <= 12; ++level) {
        source += indent + "- level" + std::to_string(level) + "\n";
        indent += "  ";
    }
    // Sixteen spaces is level nine's indent, so "last sibling" sits beside level9. The fence, at
    // two more spaces, lies inside that sibling item.
    source += std::string(16, ' ') + "- last sibling\n";
    source += std::string(16, ' ') + "  ```\n" + std::string(16, ' ') + "  code\n" + std::string(16, ' ') + "  ```\n";
    const MarkdownElement root = MarkdownBlockRenderer::blocks(source);
    // Finds the one text that starts with "level9". It is the fallback for the level-nine list,
    // holding every deeper item and the sibling's code.
    std::vector<const MarkdownElement*> pending{&root};
    std::string fallback;
    while (!pending.empty()) {
        const MarkdownElement* element = pending.back();
        pending.pop_back();
        if (const TextElement* leaf = element->as<TextElement>(); leaf && leaf->text.string().starts_with("level9")) {
            fallback = leaf->text.string();
        } else if (const StackElement* stack = element->as<StackElement>()) {
            for (const MarkdownElement& child : stack->children) pending.push_back(&child);
        }
    }
    // The result has one block per line, and the code fence markers are dropped.
    EXPECT_EQ(fallback, "level9\nlevel10\nlevel11\nlevel12\nlast sibling\ncode");
}

}  // namespace
}  // namespace assistant
