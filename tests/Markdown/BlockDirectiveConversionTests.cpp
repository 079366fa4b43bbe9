/*
 * Checks that parsing with block directives, and optionally minimal Doxygen commands, gives the
 * expected trees, compared as text outlines of node kinds and ranges. Further tests check the
 * pre-parser's parts against each other: blocks outside directives against a plain parse, text
 * that opens nothing against its single line run, and a container stack fed a whole text against
 * one fed line by line. The range adjuster is tested on its own. The file ends by parsing 100000
 * nested directives and quotes and walking them to the bottom.
 */
#include "CommonMarkExamples.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainerConversion.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainerStack.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/RangeAdjuster.h"
#include "Markdown/Parser/Internal/MarkupParser.h"
#include "Markdown/Visitor/MarkupWalker.h"
#include "TreeFixtures.h"
#include "TreeOutline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;

// Block directives only; a Doxygen command such as "@param" is then read as a directive named
// "param".
constexpr ParseOptions directives = ParseOptions::parseBlockDirectives;
// Directives plus minimal Doxygen, so top-level commands become Doxygen nodes such as doxygenParam
// or doxygenNote.
const ParseOptions doxygen{ParseOptions::parseBlockDirectives, ParseOptions::parseMinimalDoxygen};

// One parse case: the input, the options, and the expected outline, whose ranges read
// "line:column-line:column" with an exclusive end column and "-" for a node without a range.
struct Case {
    std::string text;
    ParseOptions options;
    std::string tree;
};

// Parses each case without a source URL. SCOPED_TRACE prints the input with any failure, and
// EXPECT_EQ lets the remaining cases run.
void expectTrees(const std::vector<Case>& cases) {
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(outline(Document::parsing(test.text, std::nullopt, test.options)), test.tree);
    }
}

// Worked example: "@Dir { text }" is 13 bytes, so the directive ends at column 14, and "text"
// starts at byte 7, column 8, and ends at 12. With "Ü", which is two bytes, the same text starts
// at column 10. An argument segment prints its whole line, the byte offset where its argument text
// begins, and that text's range: in "@Name(a: 1," the "a" is at offset 6, so the range is
// 1:7-1:12. Empty and blank-only inputs both give a document with the single location 1:1.
TEST(BlockDirectiveConversion, ConvertedTrees) {
    expectTrees({
        {"@Dir {\n"
         "  Text\n"
         "}",
         directives,
         "document 1:1-3:2\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-3:2\n"
         "    paragraph 2:3-2:7\n"
         "      text(\"Text\") 2:3-2:7\n"},
        {"@Dir {\n"
         "}\n"
         "\n"
         "\n"
         "Para",
         directives,
         "document 1:1-5:5\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-2:2\n"
         "  paragraph 5:1-5:5\n"
         "    text(\"Para\") 5:1-5:5\n"},
        {"@Dir { text }", directives,
         "document 1:1-1:14\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-1:14\n"
         "    paragraph 1:8-1:12\n"
         "      text(\"text\") 1:8-1:12\n"},
        {"@\u00DCber { text }", directives,
         "document 1:1-1:16\n"
         "  blockDirective(name: \"\u00DCber\", nameLocation: 1:2, arguments: []) 1:1-1:16\n"
         "    paragraph 1:10-1:14\n"
         "      text(\"text\") 1:10-1:14\n"},
        {"@param x Value", doxygen,
         "document 1:1-1:15\n"
         "  doxygenParam(name: \"x\") 1:1-1:15\n"
         "    paragraph 1:10-1:15\n"
         "      text(\"Value\") 1:10-1:15\n"},
        {"", directives, "document 1:1\n"},
        {"\n"
         "\n"
         "  \n"
         "",
         directives, "document 1:1\n"},
        {"Para\n"
         "\n"
         "@Dir {\n"
         "}",
         directives,
         "document 1:1-4:2\n"
         "  paragraph 1:1-1:5\n"
         "    text(\"Para\") 1:1-1:5\n"
         "  blockDirective(name: \"Dir\", nameLocation: 3:2, arguments: []) 3:1-4:2\n"},
        {"@Name(a: 1,\n"
         "  b: 2) {\n"
         "}",
         directives,
         "document 1:1-3:2\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: [\"@Name(a: 1,\", \"  b: 2\"]) 1:1-3:2\n"
         "    | \"@Name(a: 1,\" from 6 1:7-1:12\n"
         "    | \"  b: 2\" from 0 2:1-2:7\n"},
        {"@Outer {\n"
         "  @Inner(x: \"1\") {\n"
         "    - item\n"
         "  }\n"
         "\n"
         "  Closing *words*.\n"
         "}\n"
         "# After",
         directives,
         "document 1:1-8:8\n"
         "  blockDirective(name: \"Outer\", nameLocation: 1:2, arguments: []) 1:1-7:2\n"
         "    blockDirective(name: \"Inner\", nameLocation: 2:4, arguments: [\"  @Inner(x: \\\"1\\\"\"]) 2:3-4:4\n"
         "      | \"  @Inner(x: \"1\"\" from 9 2:10-2:16\n"
         "      unorderedList 3:5-3:11\n"
         "        listItem(checkbox: nil) 3:5-3:11\n"
         "          paragraph 3:7-3:11\n"
         "            text(\"item\") 3:7-3:11\n"
         "    paragraph 6:3-6:19\n"
         "      text(\"Closing \") 6:3-6:11\n"
         "      emphasis 6:11-6:18\n"
         "        text(\"words\") 6:12-6:17\n"
         "      text(\".\") 6:18-6:19\n"
         "  heading(level: 1) 8:1-8:8\n"
         "    text(\"After\") 8:3-8:8\n"},
        {"@note Some **bold**\n"
         "  text.\n"
         "@returns Nothing.\n"
         "\n"
         "After",
         doxygen,
         "document 1:1-5:6\n"
         "  doxygenNote 1:1-2:8\n"
         "    paragraph 1:7-2:8\n"
         "      text(\"Some \") 1:7-1:12\n"
         "      strong 1:12-1:20\n"
         "        text(\"bold\") 1:14-1:18\n"
         "      softBreak -\n"
         "      text(\"text.\") 2:3-2:8\n"
         "  doxygenReturns 3:1-3:18\n"
         "    paragraph 3:10-3:18\n"
         "      text(\"Nothing.\") 3:10-3:18\n"
         "  paragraph 5:1-5:6\n"
         "    text(\"After\") 5:1-5:6\n"},
    });
}

// Nothing the author wrote is lost but the directive's own syntax.
TEST(BlockDirectiveConversion, TextSharingALineWithDirectiveSyntaxIsKept) {
    // "@Name {} more": "@Name {}" is 8 bytes, so the directive ends at 1:9, and after the space
    // the paragraph starts at 1:10. In the tab case, columns count bytes, so one tab moves "x" to
    // column 2.
    expectTrees({
        // Text after "{" on a line that does not end in "}" is the block's first content line.
        {"@Dir { first\n"
         "  second\n"
         "}",
         directives,
         "document 1:1-3:2\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-3:2\n"
         "    paragraph 1:8-2:9\n"
         "      text(\"first\") 1:8-1:13\n"
         "      softBreak -\n"
         "      text(\"second\") 2:3-2:9\n"},
        // The one-line block of a brace line after the header, or after arguments over two lines.
        {"@Dir\n"
         "{ text }",
         directives,
         "document 1:1-2:9\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-2:9\n"
         "    paragraph 2:3-2:7\n"
         "      text(\"text\") 2:3-2:7\n"},
        // Text after a closing "}", or after a header that no "{" follows, comes right after it.
        {"@Name(a: 1,\n"
         " b: 2) { text }",
         directives,
         "document 1:1-2:16\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: [\"@Name(a: 1,\", \" b: 2\"]) 1:1-2:16\n"
         "    | \"@Name(a: 1,\" from 6 1:7-1:12\n"
         "    | \" b: 2\" from 0 2:1-2:6\n"
         "    paragraph 2:10-2:14\n"
         "      text(\"text\") 2:10-2:14\n"},
        {"@Name {} more", directives,
         "document 1:1-1:14\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: []) 1:1-1:9\n"
         "  paragraph 1:10-1:14\n"
         "    text(\"more\") 1:10-1:14\n"},
        {"@Dir {\n"
         "Text\n"
         "} tail",
         directives,
         "document 1:1-3:7\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-3:2\n"
         "    paragraph 2:1-2:5\n"
         "      text(\"Text\") 2:1-2:5\n"
         "  paragraph 3:3-3:7\n"
         "    text(\"tail\") 3:3-3:7\n"},
        {"@Name some words\n"
         "next",
         directives,
         "document 1:1-2:5\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: []) 1:1-1:6\n"
         "  paragraph 1:7-2:5\n"
         "    text(\"some words\") 1:7-1:17\n"
         "    softBreak -\n"
         "    text(\"next\") 2:1-2:5\n"},
        // Text after the header is the first line of a block that opens on a later line.
        {"@Name some words\n"
         "{\n"
         "x\n"
         "}",
         directives,
         "document 1:1-4:2\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: []) 1:1-4:2\n"
         "    paragraph 1:7-3:2\n"
         "      text(\"some words\") 1:7-1:17\n"
         "      softBreak -\n"
         "      text(\"x\") 3:1-3:2\n"},
        {"@Name:x\n"
         "{\n"
         "y\n"
         "}",
         directives,
         "document 1:1-4:2\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: []) 1:1-4:2\n"
         "    paragraph 1:6-3:2\n"
         "      text(\":x\") 1:6-1:8\n"
         "      softBreak -\n"
         "      text(\"y\") 3:1-3:2\n"},
        {"@Name(a: 1) words\n"
         "  {\n"
         "  - x\n"
         "  }",
         directives,
         "document 1:1-4:4\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: [\"@Name(a: 1\"]) 1:1-4:4\n"
         "    | \"@Name(a: 1\" from 6 1:7-1:11\n"
         "    paragraph 1:13-1:18\n"
         "      text(\"words\") 1:13-1:18\n"
         "    unorderedList 3:3-3:6\n"
         "      listItem(checkbox: nil) 3:3-3:6\n"
         "        paragraph 3:5-3:6\n"
         "          text(\"x\") 3:5-3:6\n"},
        {"@Name words\n"
         "{ more }",
         directives,
         "document 1:1-2:9\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: []) 1:1-2:9\n"
         "    paragraph 1:7-2:7\n"
         "      text(\"words\") 1:7-1:12\n"
         "      softBreak -\n"
         "      text(\"more\") 2:3-2:7\n"},
        {"@Name:x", directives,
         "document 1:1-1:8\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: []) 1:1-1:6\n"
         "  paragraph 1:6-1:8\n"
         "    text(\":x\") 1:6-1:8\n"},
        {"@Name(a: 1) words", directives,
         "document 1:1-1:18\n"
         "  blockDirective(name: \"Name\", nameLocation: 1:2, arguments: [\"@Name(a: 1\"]) 1:1-1:12\n"
         "    | \"@Name(a: 1\" from 6 1:7-1:11\n"
         "  paragraph 1:13-1:18\n"
         "    text(\"words\") 1:13-1:18\n"},
        // A first content line ending in "}" stays inside the directive, which it closes.
        {"@Dir {\n"
         "text }\n"
         "after",
         directives,
         "document 1:1-3:6\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-2:7\n"
         "    paragraph 2:1-2:5\n"
         "      text(\"text\") 2:1-2:5\n"
         "  paragraph 3:1-3:6\n"
         "    text(\"after\") 3:1-3:6\n"},
        {"@Dir {\n"
         "@Inner {}\n"
         "  x }",
         directives,
         "document 1:1-3:6\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-3:6\n"
         "    blockDirective(name: \"Inner\", nameLocation: 2:2, arguments: []) 2:1-2:10\n"
         "    paragraph 3:3-3:4\n"
         "      text(\"x\") 3:3-3:4\n"},
        // Indentation is removed by columns: in a block indented one tab, a line indented two tabs
        // keeps its second one, which makes it code.
        {"@Dir {\n"
         "\tx\n"
         "\n"
         "\t\tcode\n"
         "}",
         directives,
         "document 1:1-5:2\n"
         "  blockDirective(name: \"Dir\", nameLocation: 1:2, arguments: []) 1:1-5:2\n"
         "    paragraph 2:2-2:3\n"
         "      text(\"x\") 2:2-2:3\n"
         "    codeBlock(\"code\\n\", language: nil) 4:3-4:7\n"},
    });
}

/// The outlines of the top-level blocks whose first line lies outside all of `skipped`.
std::vector<std::string> outlinesOutside(const Document& document, const std::vector<SourceRange>& skipped) {
    // Only top-level blocks are checked; nested nodes come along inside each block's outline.
    std::vector<std::string> outlines;
    for (const Markup& child : document.children()) {
        // A top-level child is assumed to have a range, since it is dereferenced without a check.
        const int64_t line = child.range()->start().line;
        bool inside = false;
        for (const SourceRange& range : skipped) {
            // Bounds are compared by line only and inclusively, so a block starting on a
            // directive's last line also counts as inside.
            inside = inside || (line >= range.start().line && line <= range.end().line);
        }
        if (!inside) {
            outlines.push_back(outline(child));
        }
    }
    return outlines;
}

// Splits the directive parse into its 2 directives (@Note and @Row) and its 7 other blocks. In a
// plain parse the directives' lines become ordinary blocks; those starting inside a directive's
// line span are dropped, and the rest must match.
TEST(BlockDirectiveConversion, OrdinaryPartsGiveThePlainParse) {
    const std::string text =
        "# Title\n\nSome *text* with `code`, \"quotes\" -- and a [link](https://example.test).\n\n"
        "@Note(style: \"warning\") {\n  Inside the note.\n}\n\n- one\n- two\n   continued\n\n> quote\n> more\n\n"
        "@Row {\n  @Column { left }\n  @Column { right }\n}\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
        "```swift\nlet x = 1\n```\nFinal paragraph\nover two lines.\n";
    // The directive parse, whose non-directive blocks are compared with the plain parse below.
    const Document parsed = Document::parsing(text, std::nullopt, directives);
    std::vector<SourceRange> directiveRanges;
    std::vector<std::string> ordinary;
    for (const Markup& child : parsed.children()) {
        if (child.is<BlockDirective>()) {
            directiveRanges.push_back(*child.range());
        } else {
            ordinary.push_back(outline(child));
        }
    }
    // ASSERT, because the comparison below depends on the directive ranges being present.
    ASSERT_EQ(directiveRanges.size(), 2u);
    EXPECT_EQ(ordinary.size(), 7u);
    EXPECT_EQ(ordinary, outlinesOutside(Document::parsing(text), directiveRanges));
    EXPECT_EQ(parsed.range(), SourceRange({1, 1}, {29, 16}));

    // Without directives every block is the plain one.
    const std::string plain = text.substr(0, text.find("@Note"));
    EXPECT_EQ(outlinesOutside(Document::parsing(plain, std::nullopt, directives), {}),
              outlinesOutside(Document::parsing(plain), {}));
}

// A text that opens no directive is parsed whole, without being cut into lines: the document is
// the one its single line run gives, ranges included.
TEST(BlockDirectiveConversion, TextThatOpensNothingIsItsOneLineRun) {
    // Hand-picked edge texts plus every CommonMark example.
    std::vector<std::string> texts{"", "\n\n", "   aaa\nbbb\n", "a @b\n`@c`\n", "Title\n===\n\n\n"};
    for (const CommonMarkExample& example : commonMarkExamples()) {
        texts.push_back(example.markdown);
    }
    int compared = 0;
    for (const std::string& text : texts) {
        // Only texts with no carriage return and no '@' are compared; the others may take the
        // pre-parser.
        if (text.find_first_of("\r@") != std::string::npos) {
            continue;
        }
        SCOPED_TRACE(text);
        ++compared;
        // The container tree built from the split lines; converting it must match both the plain
        // conversion and the public parse.
        const ParseContainerStack stack(LazySplitLines(text), directives);
        EXPECT_EQ(outline(ParseContainerConversion::plainDocument(text, std::nullopt, directives)),
                  outline(ParseContainerConversion::document(stack.tree(), std::nullopt, directives)));
        EXPECT_EQ(outline(Document::parsing(text, std::nullopt, directives)),
                  outline(ParseContainerConversion::document(stack.tree(), std::nullopt, directives)));
    }
    // Makes sure the filter above did not skip nearly everything.
    EXPECT_GT(compared, 500);
    // A line that may open something, or a break other than a line feed, takes the pre-parser.
    EXPECT_TRUE(Document::parsing("x\n  @Dir", std::nullopt, directives).child(1)->is<BlockDirective>());
    EXPECT_EQ(outline(Document::parsing("a\u2028b", std::nullopt, directives)),
              "document 1:1-2:2\n"
              "  paragraph 1:1-2:2\n"
              "    text(\"a\") 1:1-1:2\n"
              "    softBreak -\n"
              "    text(\"b\") 2:1-2:2\n");
}

// The container stack appends the lines that only join the line run on its top together: the
// containers and the document must be those of the lines taken one at a time.
TEST(BlockDirectiveConversion, LinesTakenTogetherGiveTheTreeOfLinesTakenOneByOne) {
    // The inputs mix fences that hide or end around directives, closes that are indented or
    // followed by text, carriage returns, Unicode line and paragraph separators, and multibyte
    // characters next to '@', '{', '}' and backticks.
    std::vector<std::string> texts{
        "a\nb\n@Dir {\nc\n\nd\n}\ne\n",
        "```\n@Dir {\n}\n```\n@Dir {\n~~~\n}\n~~~\n}\nafter\n",
        "@Dir {\n\n  indented\n  @Inner { x }\n    @NotInner\n  }\n}\n",
        "@Outer {\ntext\n  } not a close\n}\n} plain\n",
        "    @code\n\t@code\n@A(x: 1,\n  y: 2)\n@B words\n{\nz\n}\n",
        "@param x Value\nsecond\n\\returns r\n\nPara @ text\n  \\note n\n",
        "@Dir {\r\ntext\r\n}\r\nmore\u2028lines\u2029@Dir { x }\nend",
        "@Dir { ```\ncode\n```\n}\n``` still code\n@x\n```\n",
        "\xc3\xa9\n \xcc\x81@x\n@\xcc\x81y\n}\xcc\x81\n`\xcc\x81``\n",
    };
    for (const CommonMarkExample& example : commonMarkExamples()) {
        // Each example is put inside a directive's block and then repeated after it, so it is
        // checked both nested and at top level.
        texts.push_back("@Dir {\n" + example.markdown + "}\n" + example.markdown);
    }
    // A source URL is given so that converted locations, including their source, are compared too.
    const SourceURL source("file:///tmp/a.md");
    for (const std::string& text : texts) {
        for (const ParseOptions options : {directives, doxygen}) {
            SCOPED_TRACE(text);
            // Fed the lazy line range, whose lines may be appended to a line run in batches.
            const ParseContainerStack together(LazySplitLines(text, source), options);
            std::vector<TrimmedLine> lines;
            for (const TrimmedLine& line : LazySplitLines(text, source)) {
                lines.push_back(line);
            }
            // Fed copies of the same lines one at a time; both trees and both converted documents
            // must agree, under both option sets.
            const ParseContainerStack oneByOne(lines, options);
            EXPECT_EQ(together.tree().debugDescription(), oneByOne.tree().debugDescription());
            EXPECT_EQ(outline(ParseContainerConversion::document(together.tree(), source, options)),
                      outline(ParseContainerConversion::document(oneByOne.tree(), source, options)));
        }
    }
}

// Records, in pre-order, the range of each node it reaches that has one, then descends into the
// node's children.
class RangeCollector final : public MarkupWalker<RangeCollector> {
public:
    std::vector<SourceRange> ranges;
    void defaultVisit(const Markup& node) override {
        if (node.range()) {
            ranges.push_back(*node.range());
        }
        descendInto(node);
    }
};

// Every range in the document and in each argument segment must carry the URL it was parsed with.
TEST(BlockDirectiveConversion, EveryLocationCarriesTheSource) {
    const SourceURL source("file:///tmp/notes.md");
    const Document document =
        Document::parsing("Intro\n\n@Dir(a: 1,\n b: 2) {\n  *text*\n}\n@note n\n", source, doxygen);
    RangeCollector collector;
    collector.visit(document);
    // More than 8 ranged nodes, so the loop below checks a real tree.
    ASSERT_GT(collector.ranges.size(), 8u);
    for (const SourceRange& range : collector.ranges) {
        EXPECT_EQ(range.start().source, source);
        EXPECT_EQ(range.end().source, source);
    }
    // Child 1 is the directive, after the "Intro" paragraph.
    const BlockDirective directive = *document.child(1)->as<BlockDirective>();
    EXPECT_EQ(directive.nameRange(), SourceRange({3, 2, source}, {3, 5, source}));
    for (const DirectiveArgumentText::LineSegment& segment : directive.argumentText().segments) {
        EXPECT_EQ(segment.range->start().source, source);
    }
    // With doxygen options, "@note n" after the directive's closing line becomes a DoxygenNote.
    EXPECT_TRUE(document.child(2)->is<DoxygenNote>());
}

// "Ü" is two bytes, so the name "Über" takes 5 bytes, from column 2 to 7, and "@Über { " is 9
// bytes, which puts "text" at column 10.
TEST(BlockDirectiveConversion, NonASCIINamesAndContentHaveByteColumns) {
    const Document document = Document::parsing("@\u00DCber { text }", std::nullopt, directives);
    const BlockDirective directive = *document.child(0)->as<BlockDirective>();
    EXPECT_EQ(directive.nameRange(), SourceRange({1, 2}, {1, 7}));
    EXPECT_EQ(directive.child(0)->range(), SourceRange({1, 10}, {1, 14}));
}

TEST(RangeAdjuster, MovesRangesOnTheRunsLinesAndLeavesOthers) {
    RangeTracker tracker(std::nullopt);
    RawMarkupRef inside = rawText("a", lines(2, 1, 2, 2));
    RawMarkupRef outside = rawText("b", lines(3, 1, 3, 2));
    RawMarkupRef paragraph = rawNode(MarkupKind::paragraph, {inside, outside}, lines(1, 1, 3, 2));
    RangeAdjuster(5, 2, tracker, {0, 4}).visit(*paragraph);
    EXPECT_EQ(inside->parsedRange(), lines(6, 5, 6, 6));
    EXPECT_EQ(outside->parsedRange(), lines(3, 1, 3, 2));
    EXPECT_EQ(paragraph->parsedRange(), lines(1, 1, 3, 2));
    EXPECT_EQ(tracker.totalRange, lines(1, 1, 6, 6));
}

// The ranges of a parse, kept in place in its nodes, move by the input line of each parsed line
// and by what each line lost at its front; the tracker ends up the widest of them.
TEST(RangeAdjuster, MovesEveryRangeOfAParseToItsInputLineAndColumn) {
    struct Move {
        int64_t startLine;
        std::vector<int64_t> trimmed;
        std::vector<int64_t> inputLines;
    };
    const std::vector<Move> moves{
        {1, {}, {}}, {7, {}, {}}, {7, {0, 0, 0}, {}}, {3, {2, 0, 4}, {}}, {3, {}, {3, 9, 10, 11, 12}},
    };
    // Five lines with emphasis, code and a list, so the ranges are nested and some lines are
    // blank.
    const std::string text = "a *b* `c`\nd\n\n- e\n  f\n";
    const SourceURL source("a.md");
    // The shared adjuster writes into `reused`, which is replaced by a fresh tracker before each
    // use below.
    RangeTracker reused(source);
    RangeAdjuster adjuster(reused);
    for (const Move& move : moves) {
        SCOPED_TRACE(move.startLine);
        // A plain parse with no options, so its ranges are relative to the run, as a run's parse
        // is before adjustment.
        const Document parsed = MarkupParser::parseString(text, source, {});
        // The blocks' ranges and everything below them; the run's document node is not adjusted.
        const auto blockRanges = [](const Document& document) {
            RangeCollector collector;
            for (const Markup& block : document.children()) {
                collector.visit(block);
            }
            return collector.ranges;
        };
        const std::vector<SourceRange> before = blockRanges(parsed);
        const auto mapped = [&move](const SourceLocation& location) {
            // Parsed lines count from 1; the index is 0-based.
            const auto index = static_cast<std::size_t>(location.line - 1);
            const int64_t line =
                index < move.inputLines.size() ? move.inputLines[index] : move.startLine + location.line - 1;
            const int64_t trimmed = index < move.trimmed.size() ? move.trimmed[index] : 0;
            return SourceLocation(line, location.column + trimmed, location.source);
        };
        std::vector<SourceRange> expected;
        // The expected span starts at 1:1 and is widened by each expected range in turn.
        SourceRange widest(SourceLocation(1, 1, source), SourceLocation(1, 1, source));
        for (const SourceRange& range : before) {
            expected.emplace_back(mapped(range.start()), mapped(range.end()));
            widest = widened(widest, expected.back());
        }
        // Each run gets an adjuster of its own or the one adjuster moved to it, with the same result.
        RangeTracker tracker(source);
        std::optional<RangeAdjuster> own;
        own.emplace(move.startLine, 5, tracker, move.trimmed, move.inputLines);
        // The shared adjuster is repointed now but used only on the second parse.
        adjuster.moveTo(move.startLine, 5, move.trimmed, move.inputLines);
        // Ranges change in place in the parsed nodes, so reading them back afterwards shows the
        // moved values.
        for (const RawMarkupRef& block : parsed.raw().markup->children()) {
            own->visit(*block);
        }
        EXPECT_EQ(blockRanges(parsed), expected);
        EXPECT_EQ(tracker.totalRange, widest);

        // A fresh parse, because the first one's ranges were already moved.
        const Document again = MarkupParser::parseString(text, source, {});
        // Resets the shared adjuster's tracker so that its widest range starts over.
        reused = RangeTracker(source);
        for (const RawMarkupRef& block : again.raw().markup->children()) {
            adjuster.visit(*block);
        }
        EXPECT_EQ(blockRanges(again), expected);
        EXPECT_EQ(reused.totalRange, widest);
    }
}

TEST(RangeAdjuster, WideningKeepsEachBoundsSource) {
    const SourceURL a("a.md");
    const SourceURL b("b.md");
    const SourceRange wide = widened(SourceRange({2, 1, a}, {2, 5, a}), SourceRange({1, 3, b}, {2, 4, b}));
    EXPECT_EQ(wide, SourceRange({1, 3, b}, {2, 5, a}));
}

/// Counts the nodes below `root` with an explicit stack.
int64_t countNodes(const Markup& root) {
    int64_t count = 0;
    std::vector<Markup> pending{root};
    while (!pending.empty()) {
        const Markup node = pending.back();
        pending.pop_back();
        ++count;
        for (const Markup& child : node.children()) {
            pending.push_back(child);
        }
    }
    return count;
}

// Collects the string of each Text node that the walker reaches, in visit order.
class Leaves final : public MarkupWalker<Leaves> {
public:
    std::vector<std::string> texts;
    void visitText(const Text& text) override { texts.emplace_back(text.string()); }
};

// 100000 unclosed "@A {" lines, each nesting in the one before, then "deep".
TEST(BlockDirectiveConversion, HundredThousandNestedDirectives) {
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) {
        text += "@A {\n";
    }
    text += "deep\n";
    const Document document = Document::parsing(text, std::nullopt, directives);
    // The document, 100000 directives, the paragraph and its text: kDepth + 3.
    EXPECT_EQ(document.raw().markup->subtreeCount(), kDepth + 3);  // and the paragraph and its text
    EXPECT_EQ(countNodes(document), kDepth + 3);
    Leaves leaves;
    leaves.visit(document);
    EXPECT_EQ(leaves.texts, std::vector<std::string>{"deep"});
    Markup current = document;
    int depth = 0;
    // Follows first children while they are directives, so it should stop on the innermost one.
    while (current.childCount() > 0 && current.child(0)->is<BlockDirective>()) {
        current = *current.child(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    // The paragraph is on line kDepth + 1, and "deep" is 4 bytes, ending at column 5.
    EXPECT_EQ(current.child(0)->range(), lines(kDepth + 1, 1, kDepth + 1, 5));
}

TEST(BlockDirectiveConversion, HundredThousandNestedQuotesInADirective) {
    constexpr int kDepth = 100000;
    // One line of 100000 '>' marks, then " x", inside a directive.
    const std::string text = "@A {\n" + std::string(kDepth, '>') + " x\n}\n";
    const Document document = Document::parsing(text, std::nullopt, directives);
    // The document, the directive, 100000 quotes, the paragraph and its text: kDepth + 4.
    EXPECT_EQ(countNodes(document), kDepth + 4);
    Leaves leaves;
    leaves.visit(document);
    EXPECT_EQ(leaves.texts, std::vector<std::string>{"x"});
    Markup current = *document.child(0);
    int depth = 0;
    while (current.childCount() > 0 && current.child(0)->is<BlockQuote>()) {
        current = *current.child(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    // The '>' marks take columns 1 to kDepth and the space takes kDepth + 1, so "x" runs from
    // kDepth + 2 to kDepth + 3.
    EXPECT_EQ(current.child(0)->range(), lines(2, kDepth + 2, 2, kDepth + 3));
}

}  // namespace
}  // namespace markdown
