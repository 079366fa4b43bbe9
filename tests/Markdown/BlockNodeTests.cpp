/*
 * Tests for block-level markup nodes: the setters on headings, code blocks and HTML blocks, the
 * initializers, range inheritance in containers, plain-text joining and visitor dispatch. Most
 * tests start from parsedBlocks, a hand-built parsed document with four children and known source
 * ranges. They edit a copy of one child and then compare it with the untouched original tree.
 * OperationRecorder returns a fixed name from each visit method, so dispatch can be checked by
 * comparing strings.
 */
#include "Markdown/Visitor/MarkupVisitor.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;

// Compile-time checks that HTMLBlock models LiteralMarkup, and that the plain-text kind set holds
// headings but not block quotes.
static_assert(LiteralMarkup<HTMLBlock>);
static_assert(!PlainTextConvertibleMarkup::includes(MarkupKind::blockQuote));
static_assert(PlainTextConvertibleMarkup::includes(MarkupKind::heading));

/// "## Title\n\n```swift\nlet x\n```\n\n<div>\n\n> quote": every node with its range.
Document parsedBlocks() {
    // The heading spans 1:1-1:9 over "## Title", and its text starts at column 4, just after the
    // "## " prefix.
    RawMarkupRef heading =
        RawMarkup::create(RawMarkupData::Heading{2}, lines(1, 1, 1, 9), {rawText("Title", lines(1, 4, 1, 9))});
    RawMarkupRef code = RawMarkup::create(RawMarkupData::CodeBlock{"let x\n", "swift"}, lines(3, 1, 5, 4));
    RawMarkupRef html = RawMarkup::create(RawMarkupData::HTMLBlock{"<div>\n"}, lines(7, 1, 7, 6));
    // The paragraph inside the quote starts at column 3, after the "> " marker, while the quote
    // itself starts at column 1.
    RawMarkupRef quote = rawNode(
        MarkupKind::blockQuote,
        {rawNode(MarkupKind::paragraph, {rawText("quote", lines(9, 3, 9, 8))}, lines(9, 3, 9, 8))}, lines(9, 1, 9, 8));
    // The root spans from the heading's start 1:1 to the quote's end 9:8.
    return Document(
        MarkupData::makeRoot(rawNode(MarkupKind::document, {heading, code, html, quote}, lines(1, 1, 9, 8))));
}

// One setter call applied to one child of parsedBlocks, with the outcome it is expected to have.
struct SetterCase {
    const char* name;
    // Index of the edited child in parsedBlocks: 0 heading, 1 code block, 2 HTML block.
    int64_t childIndex;
    std::function<Markup(Markup)> edit;
    bool keepsNode;  // the setter compares first and the value is the present one
};

// Heading::setLevel keeps the node when the level is unchanged, but the code and HTML setters
// rebuild even when handed the value they already hold, such as "let x\n" for child 1.
TEST(BlockSetters, CompareFirstOrAlwaysRebuild) {
    const std::vector<SetterCase> cases = {
        {"heading, same level", 0,
         [](Markup m) {
             auto h = *m.as<Heading>();
             h.setLevel(2);
             return Markup(h);
         },
         true},
        {"heading, new level", 0,
         [](Markup m) {
             auto h = *m.as<Heading>();
             h.setLevel(3);
             return Markup(h);
         },
         false},
        {"code, same code", 1,
         [](Markup m) {
             auto c = *m.as<CodeBlock>();
             c.setCode("let x\n");
             return Markup(c);
         },
         false},
        {"code, same language", 1,
         [](Markup m) {
             auto c = *m.as<CodeBlock>();
             c.setLanguage("swift");
             return Markup(c);
         },
         false},
        {"html, same text", 2,
         [](Markup m) {
             auto h = *m.as<HTMLBlock>();
             h.setRawHTML("<div>\n");
             return Markup(h);
         },
         false},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case parses afresh so that one case's edit cannot show up in the next.
        const Document document = parsedBlocks();
        const Markup before = *document.child(c.childIndex);
        const Markup after = c.edit(before);
        if (c.keepsNode) {
            // A kept node is the same node, so its range and its root, the parsed document, are
            // unchanged.
            EXPECT_TRUE(after.isIdentical(before));
            EXPECT_EQ(after.range(), before.range());
            EXPECT_TRUE(after.root().isIdentical(document));
        } else {
            // A rebuilt node loses every source range up to its root, and that root gets a new
            // rootId, yet the node keeps its index in the new parent.
            EXPECT_FALSE(after.isIdentical(before));
            EXPECT_FALSE(after.range().has_value());
            EXPECT_FALSE(after.root().range().has_value());
            EXPECT_NE(after.root().data().id().rootId, document.data().id().rootId);
            EXPECT_EQ(after.indexInParent(), c.childIndex);
            // The old tree still holds the old node.
            EXPECT_EQ(document.child(c.childIndex)->raw().markup, before.raw().markup);
            // The parsed tree also keeps its range, so the edit only touched the copy.
            EXPECT_TRUE(document.child(c.childIndex)->range().has_value());
        }
    }
}

// Changing the level rebuilds only the heading, and the raw title child is shared by pointer, so
// plainText still reads "Title".
TEST(BlockSetters, HeadingLevelChangeKeepsTheChildren) {
    Heading heading = *parsedBlocks().child(0)->as<Heading>();
    const RawMarkupRef title = heading.child(0)->raw().markup;
    heading.setLevel(6);
    EXPECT_EQ(heading.level(), 6);
    EXPECT_EQ(heading.child(0)->raw().markup, title);
    EXPECT_EQ(heading.plainText(), "Title");
}

// The cases check that an absent language (nullopt) stays distinct from an empty one (""), and
// that each setter leaves the other field as it was.
TEST(CodeBlock, KeepsTheOtherFieldAndTellsEmptyFromAbsent) {
    struct Case {
        const char* name;
        std::optional<std::string> language;
        std::string code;
    };
    for (const Case& c :
         std::vector<Case>{{"absent", std::nullopt, "x"}, {"empty", "", ""}, {"named", "swift", "a\n"}}) {
        SCOPED_TRACE(c.name);
        CodeBlock block(c.language, c.code);
        EXPECT_EQ(block.language(), c.language);
        EXPECT_EQ(block.code(), c.code);
        EXPECT_EQ(block.childCount(), 0);
        EXPECT_FALSE(block.range().has_value());

        block.setCode("changed");
        EXPECT_EQ(block.language(), c.language);
        block.setLanguage(std::nullopt);
        EXPECT_EQ(block.code(), "changed");
        EXPECT_FALSE(block.language().has_value());
    }
    // The single-argument initializer takes only the code and leaves the language absent.
    EXPECT_FALSE(CodeBlock("just code").language().has_value());
}

// withUncheckedChildren can give leaf nodes children. A setter call, even with the present value
// ("c" or "<p>"), yields a leaf with none.
TEST(BlockSetters, LeafSettersDropChildrenThatUncheckedEditsGaveThem) {
    CodeBlock code = *CodeBlock("c").withUncheckedChildren({Text("stray")}).as<CodeBlock>();
    HTMLBlock html = *HTMLBlock("<p>").withUncheckedChildren({Text("stray")}).as<HTMLBlock>();
    ASSERT_EQ(code.childCount(), 1);
    code.setLanguage("c");
    html.setRawHTML("<p>");
    EXPECT_EQ(code.childCount(), 0);
    EXPECT_EQ(html.childCount(), 0);
}

// The initializers store any level unchecked, including 0, negatives, 7 and INT64_MIN.
TEST(Heading, InitializersKeepAnyLevel) {
    for (const int64_t level : {int64_t{0}, int64_t{-3}, int64_t{1}, int64_t{7}, INT64_MIN}) {
        SCOPED_TRACE(level);
        const Heading heading(level, Text("h"));
        EXPECT_EQ(heading.level(), level);
        EXPECT_EQ(heading.plainText(), "h");
        EXPECT_EQ(Heading(level, std::vector<InlineMarkup>{}).level(), level);
    }
}

// setLevel aborts for any level below 1. The empty pattern matches any death message.
TEST(HeadingDeathTest, SetterRefusesLevelsBelowOne) {
    for (const int64_t level : {int64_t{0}, int64_t{-3}}) {
        Heading heading(1, Text("h"));
        EXPECT_DEATH(heading.setLevel(level), "");
    }
    // The same holds for a heading whose initializer took a level below 1.
    Heading zero(0, Text("h"));
    // Even when the stored level is already 0, setLevel(0) dies, so the range check runs before
    // the compare-first shortcut.
    EXPECT_DEATH(zero.setLevel(0), "");
}

// With the flag true, a container takes the range from its first child's start to its last child's
// end. The blocks span 1:1 to 9:8, which gives 1:1-9:8. No children, or an unparsed first or last
// child, gives no range.
TEST(BlockContainers, InheritTheRangeOnlyWhenAsked) {
    const Document document = parsedBlocks();
    const std::vector<BlockMarkup> blocks = document.blockChildren().toVector();
    // The inlines of parsedSample's first paragraph, which cover 1:1-1:8.
    const std::vector<InlineMarkup> inlines = parsedSample().child(0)->as<Paragraph>()->inlineChildren().toVector();
    const Paragraph unparsed(Text("new"));

    using Build = std::function<Markup(bool)>;
    struct Case {
        const char* name;
        Build build;
        std::optional<SourceRange> inherited;
    };
    const std::vector<Case> cases = {
        {"block quote", [&](bool f) { return Markup(BlockQuote(blocks, f)); }, lines(1, 1, 9, 8)},
        {"custom block", [&](bool f) { return Markup(CustomBlock(blocks, f)); }, lines(1, 1, 9, 8)},
        {"paragraph", [&](bool f) { return Markup(Paragraph(inlines, f)); }, lines(1, 1, 1, 8)},
        {"empty block quote", [](bool f) { return Markup(BlockQuote(std::vector<BlockMarkup>{}, f)); }, std::nullopt},
        {"last child unparsed",
         [&](bool f) {
             return Markup(CustomBlock({blocks[0], unparsed}, f));
         },
         std::nullopt},
        {"first child unparsed",
         [&](bool f) {
             return Markup(BlockQuote({unparsed, blocks[3]}, f));
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each build call makes a fresh node, so the two flag values are checked independently.
        EXPECT_EQ(c.build(true).range(), c.inherited);
        EXPECT_FALSE(c.build(false).range().has_value());
    }
}

// An initializer makes its node a new root and shares the children's raw markup. The source
// children stay parented in their original tree.
TEST(BlockInitializers, MakeARootAndLeaveTheChildrenWhereTheyWere) {
    const Document document = parsedBlocks();
    const BlockMarkup quoted = *document.child(3)->as<BlockMarkup>();
    const BlockQuote quote(quoted, ThematicBreak());
    EXPECT_FALSE(quote.parent().has_value());
    EXPECT_EQ(quote.indexInParent(), 0);
    EXPECT_EQ(quote.childCount(), 2);
    EXPECT_EQ(quote.child(0)->raw().markup, quoted.raw().markup);
    EXPECT_TRUE(quoted.parent()->isIdentical(document));

    // Path {0, 0} is the heading's title text. Building from a parsed child still gives the new
    // heading no range.
    const Heading heading(1, *document.child({0, 0})->as<InlineMarkup>());
    EXPECT_FALSE(heading.range().has_value());
    EXPECT_FALSE(heading.parent().has_value());

    const ThematicBreak rule;
    EXPECT_EQ(rule.childCount(), 0);
    EXPECT_FALSE(rule.range().has_value());
    // A freshly built root has childId 0.
    EXPECT_EQ(rule.data().id().childId, 0);
}

TEST(BlockContainers, EditsKeepTheBlockQuotesRange) {
    BlockQuote quote = *parsedBlocks().child(3)->as<BlockQuote>();
    // The empty range {1, 1} removes nothing and inserts both nodes after the quote's one
    // paragraph, which gives three children.
    quote.replaceChildrenInRange({1, 1}, {ThematicBreak(), HTMLBlock("<hr>")});
    EXPECT_EQ(quote.childCount(), 3);
    EXPECT_TRUE(quote.child(1)->is<ThematicBreak>());
    EXPECT_EQ(quote.child(2)->as<HTMLBlock>()->rawHTML(), "<hr>");
    EXPECT_EQ(quote.range(), lines(9, 1, 9, 8));
    // The edited quote keeps 9:1-9:8, and the rebuilt root reports that range instead of its
    // former 1:1-9:8.
    EXPECT_EQ(quote.root().range(), lines(9, 1, 9, 8));

    CustomBlock custom;
    // setBlockChildren replaces the default-constructed block's empty child list.
    custom.setBlockChildren({Paragraph(Text("p"))});
    EXPECT_EQ(custom.childCount(), 1);
}

// Unchecked children let a block node sit among inlines. plainText skips it, so "a",
// ThematicBreak, "b" gives "ab", while SoftBreak adds one space.
TEST(InlineContainerBlocks, PlainTextJoinsTheInlineChildren) {
    struct Case {
        const char* name;
        std::vector<Markup> children;
        std::string plainText;
    };
    const std::vector<Case> cases = {
        {"no children", {}, ""},
        {"soft break", {Text("a"), SoftBreak(), Text("b")}, "a b"},
        {"nested emphasis", {Text("Hello,"), SoftBreak(), Emphasis(Text("world"))}, "Hello, world"},
        {"block child skipped", {Text("a"), ThematicBreak(), Text("b")}, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Paragraph paragraph = *Paragraph().withUncheckedChildren(c.children).as<Paragraph>();
        const Heading heading =
            *Heading(1, std::vector<InlineMarkup>{}).withUncheckedChildren(c.children).as<Heading>();
        EXPECT_EQ(paragraph.plainText(), c.plainText);
        EXPECT_EQ(heading.plainText(), c.plainText);
        // Wrapping the heading as PlainTextConvertibleMarkup gives the same text as calling
        // plainText on the heading itself.
        EXPECT_EQ(PlainTextConvertibleMarkup(heading).plainText(), c.plainText);
    }
}

/// Records the name of each typed operation it receives.
class OperationRecorder final : public MarkupVisitor<std::string> {
public:
    // A node whose own visit method is not reached would fall back here and show "default" instead
    // of its name.
    std::string defaultVisit(const Markup&) override { return "default"; }
    std::string visitBlockQuote(const BlockQuote&) override { return "blockQuote"; }
    std::string visitCodeBlock(const CodeBlock&) override { return "codeBlock"; }
    std::string visitCustomBlock(const CustomBlock&) override { return "customBlock"; }
    std::string visitHeading(const Heading&) override { return "heading"; }
    std::string visitThematicBreak(const ThematicBreak&) override { return "thematicBreak"; }
    std::string visitHTMLBlock(const HTMLBlock&) override { return "htmlBlock"; }
    std::string visitParagraph(const Paragraph&) override { return "paragraph"; }
    std::string visitListItem(const ListItem&) override { return "listItem"; }
    std::string visitOrderedList(const OrderedList&) override { return "orderedList"; }
    std::string visitUnorderedList(const UnorderedList&) override { return "unorderedList"; }
    std::string visitTable(const Table&) override { return "table"; }
    std::string visitTableHead(const Table::Head&) override { return "tableHead"; }
    std::string visitTableBody(const Table::Body&) override { return "tableBody"; }
    std::string visitTableRow(const Table::Row&) override { return "tableRow"; }
    std::string visitTableCell(const Table::Cell&) override { return "tableCell"; }
};

// Each node passed to visit must reach the method for its own type, including the nested Table
// types.
TEST(BlockListAndTableNodes, AcceptCallsTheirOwnOperation) {
    const std::vector<std::pair<Markup, std::string>> cases = {
        {BlockQuote(), "blockQuote"},
        {CodeBlock("x"), "codeBlock"},
        {CustomBlock(), "customBlock"},
        {Heading(1), "heading"},
        {ThematicBreak(), "thematicBreak"},
        {HTMLBlock("<p>"), "htmlBlock"},
        {Paragraph(), "paragraph"},
        {ListItem(std::nullopt), "listItem"},
        {OrderedList(), "orderedList"},
        {UnorderedList(), "unorderedList"},
        {Table({}, Table::Head(), Table::Body()), "table"},
        {Table::Head(), "tableHead"},
        {Table::Body(), "tableBody"},
        {Table::Row(), "tableRow"},
        {Table::Cell(), "tableCell"},
    };
    OperationRecorder recorder;
    for (const auto& [node, operation] : cases) {
        EXPECT_EQ(recorder.visit(node), operation);
    }
}

}  // namespace
}  // namespace markdown
