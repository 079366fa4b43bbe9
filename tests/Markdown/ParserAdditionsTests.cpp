// The parser's additions to Markdown: attribute spans and definitions, table cell spans and the
// backtick count of code spans and the delimiter character of emphasis, through the converted tree and through the accessors of the
// project's cmark-gfm.
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/CMarkGFM.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace markdown {
namespace {

/// One line per node, indented by depth: its data and its range.
std::string outline(const Markup& node, int depth = 0) {
    // Two spaces per level; depth 2 indents by four.
    std::string line(static_cast<std::size_t>(2 * depth), ' ');
    // For example, `inlineAttributes(attributes: "x")` or `tableCell(colspan: 1, rowspan: 1)`.
    line += node.raw().markup->data().description();
    // A node without a range prints "-", as softBreak and an empty tableBody do. An empty range
    // prints as one point, like "3:4". Otherwise the end column is one past the last character.
    line += " " + (node.range() ? node.range()->diagnosticDescription(false) : std::string("-"));
    line += "\n";
    // Preorder: each node's line comes before its children's lines.
    for (const Markup& child : node.children()) {
        line += outline(child, depth + 1);
    }
    return line;
}

/// The outline of every block of the document.
std::string blocksOf(const std::string& markdown) {
    // The Document stays in this local while `outline` walks it, so the nodes stay alive.
    const Document document = Document::parsing(markdown);
    std::string result;
    for (const Markup& block : document.children()) {
        // A document whose only paragraph is consumed by definitions has no blocks and yields "".
        result += outline(block);
    }
    return result;
}

struct TreeCase {
    const char* name;
    std::string markdown;
    std::string expected;
};

// gtest prints the case name in test names and failures instead of the struct's bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class AttributeSyntax : public ::testing::TestWithParam<TreeCase> {};

// Shared by the Spans and Definitions instantiations.
TEST_P(AttributeSyntax, ConvertsToTheExpectedTree) {
    EXPECT_EQ(blocksOf(GetParam().markdown), GetParam().expected) << GetParam().markdown;
}

std::string nested(int levels) {
    // Builds "^[word](" then `levels` open and `levels` close parentheses, then ")". That is 9 +
    // 2·levels bytes: 32 levels give 73 bytes, range end 1:74; 33 give 75 bytes, end 1:76.
    return "^[word](" + std::string(static_cast<std::size_t>(levels), '(') +
           std::string(static_cast<std::size_t>(levels), ')') + ")";
}

// Thirty-two nested parenthesis levels still make a span; thirty-three leave the line as plain
// text. An escaped parenthesis keeps its backslash in the attributes, which the description prints
// doubled. Spaces inside the parentheses are kept. The span's range covers the whole construct,
// the inner text covers only the bracket contents, and attribute spans nest inside and around
// links. A soft break inside a span has no range.
INSTANTIATE_TEST_SUITE_P(
    Spans, AttributeSyntax,
    ::testing::Values(TreeCase{"parenthesized", "^[word](x)",
                               "paragraph 1:1-1:11\n"
                               "  inlineAttributes(attributes: \"x\") 1:1-1:11\n"
                               "    text(\"word\") 1:3-1:7\n"},
                      TreeCase{"bracketsAlone", "^[word]", "paragraph 1:1-1:8\n  text(\"^[word]\") 1:1-1:8\n"},
                      TreeCase{"unclosedParenthesis", "^[word](x",
                               "paragraph 1:1-1:10\n  text(\"^[word](x\") 1:1-1:10\n"},
                      TreeCase{"thirtyThreeNestedParentheses", nested(33),
                               "paragraph 1:1-1:76\n  text(\"" + nested(33) + "\") 1:1-1:76\n"},
                      TreeCase{"thirtyTwoNestedParentheses", nested(32),
                               "paragraph 1:1-1:74\n"
                               "  inlineAttributes(attributes: \"" +
                                   std::string(32, '(') + std::string(32, ')') +
                                   "\") 1:1-1:74\n"
                                   "    text(\"word\") 1:3-1:7\n"},
                      TreeCase{"emptyParentheses", "^[word]()",
                               "paragraph 1:1-1:10\n"
                               "  inlineAttributes(attributes: \"\") 1:1-1:10\n"
                               "    text(\"word\") 1:3-1:7\n"},
                      TreeCase{"balancedParentheses", "^[word](a(b)c)",
                               "paragraph 1:1-1:15\n"
                               "  inlineAttributes(attributes: \"a(b)c\") 1:1-1:15\n"
                               "    text(\"word\") 1:3-1:7\n"},
                      TreeCase{"escapedParenthesisKeepsItsBackslash", "^[word](a\\)b)",
                               "paragraph 1:1-1:14\n"
                               "  inlineAttributes(attributes: \"a\\\\)b\") 1:1-1:14\n"
                               "    text(\"word\") 1:3-1:7\n"},
                      TreeCase{"spacesKept", "^[word](  x  )",
                               "paragraph 1:1-1:15\n"
                               "  inlineAttributes(attributes: \"  x  \") 1:1-1:15\n"
                               "    text(\"word\") 1:3-1:7\n"},
                      TreeCase{"emphasisInside", "^[*a* b](x)",
                               "paragraph 1:1-1:12\n"
                               "  inlineAttributes(attributes: \"x\") 1:1-1:12\n"
                               "    emphasis 1:3-1:6\n"
                               "      text(\"a\") 1:4-1:5\n"
                               "    text(\" b\") 1:6-1:8\n"},
                      TreeCase{"insideALink", "[^[a](x)](/u)",
                               "paragraph 1:1-1:14\n"
                               "  link(destination: \"/u\", title: nil) 1:1-1:14\n"
                               "    inlineAttributes(attributes: \"x\") 1:2-1:9\n"
                               "      text(\"a\") 1:4-1:5\n"},
                      TreeCase{"aroundALink", "^[a [b](u)](x)",
                               "paragraph 1:1-1:15\n"
                               "  inlineAttributes(attributes: \"x\") 1:1-1:15\n"
                               "    text(\"a \") 1:3-1:5\n"
                               "    link(destination: \"u\", title: nil) 1:5-1:11\n"
                               "      text(\"b\") 1:6-1:7\n"},
                      TreeCase{"linkStillClosesAfterASpanInside", "[a ^[b](x) c](/u)",
                               "paragraph 1:1-1:18\n"
                               "  link(destination: \"/u\", title: nil) 1:1-1:18\n"
                               "    text(\"a \") 1:2-1:4\n"
                               "    inlineAttributes(attributes: \"x\") 1:4-1:11\n"
                               "      text(\"b\") 1:6-1:7\n"
                               "    text(\" c\") 1:11-1:13\n"},
                      TreeCase{"caretWithoutBracket", "x^y", "paragraph 1:1-1:4\n  text(\"x^y\") 1:1-1:4\n"},
                      TreeCase{"spanOverTwoLinesEndsOnTheLineOfItsBracket", "^[a\nb](x)",
                               "paragraph 1:1-2:6\n"
                               "  inlineAttributes(attributes: \"x\") 1:1-2:6\n"
                               "    text(\"a\") 1:3-1:4\n"
                               "    softBreak -\n"
                               "    text(\"b\") 2:1-2:2\n"},
                      TreeCase{"inATableCell", "| ^[a](x) |\n|---|\n",
                               "table(columnAlignments: [nil]) 1:1-2:6\n"
                               "  tableHead 1:1-1:12\n"
                               "    tableCell(colspan: 1, rowspan: 1) 1:2-1:11\n"
                               "      inlineAttributes(attributes: \"x\") 1:3-1:10\n"
                               "        text(\"a\") 1:5-1:6\n"
                               "  tableBody -\n"}));

// "^[r]: x" defines attributes for label r, and "^[word][r]" uses them; a label wins over
// parentheses before it. A label naming a link definition is not taken, so `(y)` applies and "[s]"
// becomes a link. Definition text is trimmed, with entities and punctuation escapes decoded but
// "\q" kept. An empty definition stays text unless its text follows on the next line. An earlier
// link definition of the same label wins. The paragraph left after definitions starts on the line
// after them.
INSTANTIATE_TEST_SUITE_P(
    Definitions, AttributeSyntax,
    ::testing::Values(TreeCase{"label", "^[r]: x\n\n^[word][r]",
                               "paragraph 3:1-3:11\n"
                               "  inlineAttributes(attributes: \"x\") 3:1-3:11\n"
                               "    text(\"word\") 3:3-3:7\n"},
                      TreeCase{"labelWinsOverParentheses", "^[r]: x\n\n^[word](y)[r]",
                               "paragraph 3:1-3:14\n"
                               "  inlineAttributes(attributes: \"x\") 3:1-3:14\n"
                               "    text(\"word\") 3:3-3:7\n"},
                      TreeCase{"linkLabelIsNotConsumed", "[s]: /u\n\n^[word](y)[s]",
                               "paragraph 3:1-3:14\n"
                               "  inlineAttributes(attributes: \"y\") 3:1-3:11\n"
                               "    text(\"word\") 3:3-3:7\n"
                               "  link(destination: \"/u\", title: nil) 3:11-3:14\n"
                               "    text(\"s\") 3:12-3:13\n"},
                      TreeCase{"definitionTextIsCleaned", "^[r]:   x  \n\n^[a][r]",
                               "paragraph 3:1-3:8\n"
                               "  inlineAttributes(attributes: \"x\") 3:1-3:8\n"
                               "    text(\"a\") 3:3-3:4\n"},
                      TreeCase{"entitiesAndEscapesDecoded", "^[r]: a&amp;b \\* \\q\n\n^[a][r]",
                               "paragraph 3:1-3:8\n"
                               "  inlineAttributes(attributes: \"a&b * \\\\q\") 3:1-3:8\n"
                               "    text(\"a\") 3:3-3:4\n"},
                      TreeCase{"definitionParagraphDisappears", "^[r]: x", ""},
                      TreeCase{"nothingAfterTheColonIsText", "^[r]:", "paragraph 1:1-1:6\n  text(\"^[r]:\") 1:1-1:6\n"},
                      TreeCase{"textOnTheNextLine", "^[r]:\nx\n\n^[a][r]",
                               "paragraph 4:1-4:8\n"
                               "  inlineAttributes(attributes: \"x\") 4:1-4:8\n"
                               "    text(\"a\") 4:3-4:4\n"},
                      TreeCase{"firstDefinitionOfALabelWins", "[r]: /url\n^[r]: x\n\n^[word][r]",
                               "paragraph 4:1-4:11\n"
                               "  text(\"^[word]\") 4:1-4:8\n"
                               "  link(destination: \"/url\", title: nil) 4:8-4:11\n"
                               "    text(\"r\") 4:9-4:10\n"},
                      // As after link definitions, what stays of the paragraph starts on the line after them.
                      TreeCase{"mixedWithLinkDefinitions", "[l]: /u\n^[a]: x\n[m]: /v\nrest\n\n[l] ^[t][a] [m]",
                               "paragraph 4:1-4:5\n"
                               "  text(\"rest\") 4:1-4:5\n"
                               "paragraph 6:1-6:16\n"
                               "  link(destination: \"/u\", title: nil) 6:1-6:4\n"
                               "    text(\"l\") 6:2-6:3\n"
                               "  text(\" \") 6:4-6:5\n"
                               "  inlineAttributes(attributes: \"x\") 6:5-6:12\n"
                               "    text(\"t\") 6:7-6:8\n"
                               "  text(\" \") 6:12-6:13\n"
                               "  link(destination: \"/v\", title: nil) 6:13-6:16\n"
                               "    text(\"m\") 6:14-6:15\n"},
                      TreeCase{"definitionBeforeASetextHeading", "^[r]: x\nTitle\n===\n\n^[a][r]",
                               "heading(level: 1) 2:1-4:1\n"
                               "  text(\"Title\") 2:1-2:6\n"
                               "paragraph 5:1-5:8\n"
                               "  inlineAttributes(attributes: \"x\") 5:1-5:8\n"
                               "    text(\"a\") 5:3-5:4\n"}));

// Parsing and conversion must keep all 100,000 levels; the walk counts each one.
TEST(AttributeSyntax, HundredThousandNestedSpansParseAndConvert) {
    constexpr int kDepth = 100000;
    std::string markdown;
    // Builds "^[^[…x](a)](a)…": every opening has one matching "](a)".
    for (int i = 0; i < kDepth; ++i) {
        markdown += "^[";
    }
    markdown += "x";
    for (int i = 0; i < kDepth; ++i) {
        markdown += "](a)";
    }
    const Document document = Document::parsing(markdown);
    Markup current = *document.child(0);
    int depth = 0;
    // Follows the first child while it is an attribute span; stops at the innermost span, whose
    // child is the text.
    while (current.childCount() > 0 && current.child(0)->is<InlineAttributes>()) {
        current = *current.child(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    // The innermost span's only content is "x".
    EXPECT_EQ(plainTextOf(current), "x");
}

/// Every row of the document's first table as its cells: text, column span and row span.
std::vector<std::string> cellGrid(const std::string& markdown) {
    // Kept local so the nodes read below stay alive until the grid is built.
    const Document document = Document::parsing(markdown);
    std::vector<std::string> rows;
    const OptionalNode<Markup> table = document.child(0);
    if (!table || !table->is<Table>()) {
        // A non-fatal failure; the empty result also fails the comparison in the caller.
        ADD_FAILURE() << "no table in " << markdown;
        return rows;
    }
    // Formats a row as "text:colspan/rowspan" per cell, space-separated, e.g. "a:2/1 :0/1 b:1/1".
    const auto describe = [&](const Markup& row) {
        std::string cells;
        for (const Markup& cell : row.children()) {
            // Every child of a row is read as a table cell; the dereference relies on that.
            const auto& spans = *cell.raw().markup->data().as<RawMarkupData::TableCell>();
            cells += (cells.empty() ? "" : " ") + plainTextOf(cell) + ":" + std::to_string(spans.colspan) + "/" +
                     std::to_string(spans.rowspan);
        }
        rows.push_back(cells);
    };
    // Child 0 of the table is its head row, child 1 the body holding the other rows.
    describe(*table->child(0));
    for (const Markup& row : table->child(1)->children()) {
        describe(row);
    }
    return rows;
}

struct GridCase {
    const char* name;
    std::string markdown;
    std::vector<std::string> rows;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class TableCellSpans : public ::testing::TestWithParam<GridCase> {};

TEST_P(TableCellSpans, GiveTheExpectedCells) {
    EXPECT_EQ(cellGrid(GetParam().markdown), GetParam().rows) << GetParam().markdown;
}

// An empty cell between two pipes widens the cell before it (colspan 2) and itself gets colspan 0;
// a space makes an ordinary cell. A lone "^", spaces allowed, continues the cell above: that
// cell's rowspan grows and the ditto's is 0. In the header, a ditto continues nothing yet still
// gets rowspan 0. An escaped or doubled caret is text. Short rows are padded with 1/1 cells, and a
// span past the column count adds no cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableCellSpans,
    ::testing::Values(
        GridCase{"emptyBetweenPipesWidensTheCellBefore",
                 "|x|y|z|\n|-|-|-|\n|a||b|\n",
                 {"x:1/1 y:1/1 z:1/1", "a:2/1 :0/1 b:1/1"}},
        GridCase{"aSpaceBetweenPipesIsACell", "|x|y|z|\n|-|-|-|\n|a| |b|\n", {"x:1/1 y:1/1 z:1/1", "a:1/1 :1/1 b:1/1"}},
        GridCase{
            "withoutOuterPipes", "w|x|y|z\n-|-|-|-\na|||b\n", {"w:1/1 x:1/1 y:1/1 z:1/1", "a:3/1 :0/1 :0/1 b:1/1"}},
        GridCase{"rowBeginningWithTwoPipes", "|x|y|z|\n|-|-|-|\n||a|b|\n", {"x:1/1 y:1/1 z:1/1", ":0/1 a:1/1 b:1/1"}},
        GridCase{"spanInTheHeader", "|x||z|\n|-|-|-|\n|a|b|c|\n", {"x:2/1 :0/1 z:1/1", "a:1/1 b:1/1 c:1/1"}},
        GridCase{"spanPastTheColumnCountIsKept", "|x|y|\n|-|-|\n|a|b|||\n", {"x:1/1 y:1/1", "a:1/1 b:3/1"}},
        GridCase{"dittoCellsContinueTheCellAbove",
                 "|h|i|\n|-|-|\n| 1 | 2 |\n| ^ | 3 |\n| ^ | 4 |\n",
                 {"h:1/1 i:1/1", "1:1/3 2:1/1", ":1/0 3:1/1", ":1/0 4:1/1"}},
        GridCase{
            "dittoInTheFirstBodyRowContinuesTheHeader", "|h|i|\n|-|-|\n| ^ | 1 |\n", {"h:1/2 i:1/1", ":1/0 1:1/1"}},
        GridCase{"dittoInTheHeaderContinuesNothing",
                 "|^|i|\n|-|-|\n| ^ | 1 |\n| ^ | 2 |\n",
                 {"^:1/0 i:1/1", "^:1/0 1:1/1", "^:1/0 2:1/1"}},
        GridCase{"escapedCaretIsText", "|h|\n|-|\n|\\^|\n", {"h:1/1", "^:1/1"}},
        GridCase{"spacedCaretIsADitto", "|h|\n|-|\n| ^ |\n", {"h:1/2", ":1/0"}},
        GridCase{"twoCaretsAreText", "|h|\n|-|\n|^^|\n", {"h:1/1", "^^:1/1"}},
        GridCase{"dittoUnderACompletingCellEmptiesAndStops",
                 "|h|i|\n|-|-|\n| a |\n| x | ^ |\n",
                 {"h:1/1 i:1/1", "a:1/1 :1/1", "x:1/1 :1/0"}},
        GridCase{"shortRowsAreCompleted", "|h|i|j|\n|-|-|-|\n| a |\n", {"h:1/1 i:1/1 j:1/1", "a:1/1 :1/1 :1/1"}},
        GridCase{"dittoAndColumnSpanTogether",
                 "|h|i|j|\n|-|-|-|\n|a||b|\n|^|c|d|\n",
                 {"h:1/1 i:1/1 j:1/1", "a:2/2 :0/1 b:1/1", ":1/0 c:1/1 d:1/1"}}));

TEST(TableCellSpans, RangesOfSpanningAndDittoCells) {
    // The widened cell keeps its own text's range, 3:2-3:3, and the colspan-0 cell gets the point
    // 3:4. The ditto cell covers its caret and has no children.
    EXPECT_EQ(blocksOf("|h|i|\n|-|-|\n|a||\n|^|b|\n"),
              "table(columnAlignments: [nil, nil]) 1:1-4:6\n"
              "  tableHead 1:1-1:6\n"
              "    tableCell(colspan: 1, rowspan: 1) 1:2-1:3\n"
              "      text(\"h\") 1:2-1:3\n"
              "    tableCell(colspan: 1, rowspan: 1) 1:4-1:5\n"
              "      text(\"i\") 1:4-1:5\n"
              "  tableBody 3:1-4:6\n"
              "    tableRow 3:1-3:5\n"
              "      tableCell(colspan: 2, rowspan: 2) 3:2-3:3\n"
              "        text(\"a\") 3:2-3:3\n"
              "      tableCell(colspan: 0, rowspan: 1) 3:4\n"
              "    tableRow 4:1-4:6\n"
              "      tableCell(colspan: 1, rowspan: 0) 4:2-4:3\n"
              "      tableCell(colspan: 1, rowspan: 1) 4:4-4:5\n"
              "        text(\"b\") 4:4-4:5\n");
}

TEST(TableCellSpans, ALongColumnOfDittoCellsAllContinueTheFirstCell) {
    // 20,000 ditto rows under "top" make the body 20,001 rows long.
    constexpr int kRows = 20000;
    std::string markdown = "|h|i|\n|-|-|\n|top|x|\n";
    for (int i = 0; i < kRows; ++i) {
        markdown += "|^|" + std::to_string(i) + "|\n";
    }
    const Document document = Document::parsing(markdown);
    // `{0, 1}` is the first table's body.
    const Markup body = *document.child({0, 1});
    ASSERT_EQ(body.childCount(), kRows + 1);
    // The first body cell, "top", spans itself plus every ditto row below: 1 + 20,000 rows.
    EXPECT_EQ(body.child({0, 0})->raw().markup->data(), RawMarkupData(RawMarkupData::TableCell{1, kRows + 1}));
    // The last row's ditto cell has rowspan 0 and keeps no text children.
    EXPECT_EQ(body.child({kRows, 0})->raw().markup->data(), RawMarkupData(RawMarkupData::TableCell{1, 0}));
    EXPECT_EQ(body.child({kRows, 0})->childCount(), 0);
}

/// A 2,000-column header over 2,000 one-cell rows is about 12 KB of text that would pad out to four
/// million cells; the padding is bounded by the input's size, and the rows past it stay short.
TEST(TableCellSpans, PaddingOfShortRowsIsBoundedByTheInputSize) {
    // Header and delimiter rows are 4,002 bytes each, and the 2,000 "a\n" rows 4,000, about 12,004
    // bytes in all.
    constexpr int kColumns = 2000;
    constexpr int kRows = 2000;
    std::string markdown;
    for (int i = 0; i < kColumns; ++i) {
        markdown += "|h";
    }
    markdown += "|\n";
    for (int i = 0; i < kColumns; ++i) {
        markdown += "|-";
    }
    markdown += "|\n";
    for (int i = 0; i < kRows; ++i) {
        markdown += "a\n";
    }
    const Document document = Document::parsing(markdown);
    const Markup body = *document.child({0, 1});
    ASSERT_EQ(body.childCount(), kRows);
    int64_t cells = 0;
    for (const Markup& row : body.children()) {
        // However far padding goes, each row keeps its own cell "a" first.
        ASSERT_GE(row.childCount(), 1);
        EXPECT_EQ(plainTextOf(*row.child(0)), "a");
        cells += row.childCount();
    }
    // With 12,004 input bytes, the total must stay under 65,536 + 24,008 = 89,544 cells, far below
    // four million.
    EXPECT_LT(cells, 65536 + 2 * static_cast<int64_t>(markdown.size()));
    // The first rows are still completed to the header's width.
    EXPECT_EQ(body.child(0)->childCount(), kColumns);
    // The table still records an alignment for each of the 2,000 header columns.
    EXPECT_EQ(document.child(0)->raw().markup->data().as<RawMarkupData::Table>()->columnAlignments.size(),
              static_cast<std::size_t>(kColumns));
}

/// A document parsed by the project's cmark-gfm with the library's options and extensions.
class CMarkDocument {
public:
    explicit CMarkDocument(const std::string& markdown) {
        // Registration must come first, or `cmark_find_syntax_extension` cannot find the
        // extensions by name.
        cmark_gfm_core_extensions_ensure_registered();
        // `cmarkOptions({})` gives the option flags the library's parser computes for default
        // ParseOptions.
        cmark_parser* parser = cmark_parser_new(MarkupParser::cmarkOptions({}));
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, markdown.data(), markdown.size());
        // `document_` takes ownership of the root; the parser is then freed, since it is not
        // needed after finishing.
        document_.reset(cmark_parser_finish(parser));
        cmark_parser_free(parser);
    }

    /// The node at a path of child indexes.
    cmark_node* at(std::initializer_list<int> path) const {
        // For each index, moves to the first child and then steps that many siblings. Running out
        // of siblings leaves null, which the non-fatal EXPECT reports.
        cmark_node* node = document_.get();
        for (int index : path) {
            node = cmark_node_first_child(node);
            for (int i = 0; i < index && node; ++i) {
                node = cmark_node_next(node);
            }
        }
        EXPECT_NE(node, nullptr);
        return node;
    }

private:
    struct Free {
        // Freeing the root node frees the whole tree under it.
        void operator()(cmark_node* node) const { cmark_node_free(node); }
    };
    std::unique_ptr<cmark_node, Free> document_;
};

TEST(CMarkNodeAdditions, CellSpanAccessors) {
    // cmark puts the header row first, so `{0, 1}` is the short body row and `{1}` the paragraph
    // "text".
    const CMarkDocument table("|h|i|\n|-|-|\n|a|\n\ntext\n");
    EXPECT_STREQ(cmark_node_get_type_string(table.at({0, 1})), "table_row");
    for (cmark_node* notACell : {table.at({0, 1}), table.at({1}), static_cast<cmark_node*>(nullptr)}) {
        // A row, a paragraph and a null pointer all report the all-ones value for both spans.
        EXPECT_EQ(cmark_gfm_extensions_get_table_cell_colspan(notACell), 0xFFFFFFFFu);
        EXPECT_EQ(cmark_gfm_extensions_get_table_cell_rowspan(notACell), 0xFFFFFFFFu);
    }
    // The cell that completes the short row has no span record.
    cmark_node* completing = table.at({0, 1, 1});
    EXPECT_STREQ(cmark_node_get_type_string(completing), "table_cell");
    // The padded cell still reads 1/1, though it was never given a span record.
    EXPECT_EQ(cmark_gfm_extensions_get_table_cell_colspan(completing), 1u);
    EXPECT_EQ(cmark_gfm_extensions_get_table_cell_rowspan(completing), 1u);
}

TEST(CMarkNodeAdditions, AttributeAccessor) {
    // The paragraph's inlines are the attribute span, the text " ", and the link at index 2.
    const CMarkDocument document("^[a](x y) [l](/u)");
    cmark_node* span = document.at({0, 0});
    EXPECT_STREQ(cmark_node_get_type_string(span), "attribute");
    const char* first = cmark_node_get_attributes(span);
    EXPECT_STREQ(first, "x y");
    // A second call returns the same pointer, so the attributes are stored on the node, not
    // rebuilt per call.
    EXPECT_EQ(cmark_node_get_attributes(span), first);
    EXPECT_EQ(cmark_node_get_attributes(document.at({0, 0, 0})), nullptr);  // text
    EXPECT_STREQ(cmark_node_get_type_string(document.at({0, 2})), "link");
    EXPECT_EQ(cmark_node_get_attributes(document.at({0, 2})), nullptr);
    EXPECT_EQ(cmark_node_get_attributes(nullptr), nullptr);
}

TEST(CMarkNodeAdditions, BacktickCounts) {
    // The inlines are the code span "a", a space text, and the code span "b"; block 1 is the
    // fenced code.
    const CMarkDocument document("`a` ``b``\n\n```\ncode\n```\n");
    EXPECT_EQ(cmark_node_get_backtick_count(document.at({0, 0})), 1);
    EXPECT_EQ(cmark_node_get_backtick_count(document.at({0, 1})), 0);  // text
    EXPECT_EQ(cmark_node_get_backtick_count(document.at({0, 2})), 2);
    EXPECT_EQ(cmark_node_get_backtick_count(document.at({0})), 0);  // paragraph
    EXPECT_STREQ(cmark_node_get_type_string(document.at({1})), "code_block");
    // A fenced block reports 0 even though its fence has three backticks.
    EXPECT_EQ(cmark_node_get_backtick_count(document.at({1})), 0);
}

/// Each emphasis keeps the character of the runs it was read from, in cmark's node and in the
/// converted tree; a built emphasis has none.
TEST(CMarkNodeAdditions, EmphasisDelimiterCharacters) {
    // The inlines are emphasis "*a*", a space, strong "__b__", a space, and an emphasis "_…_"
    // wrapping strong "**c**".
    const CMarkDocument document("*a* __b__ _**c**_");
    EXPECT_EQ(cmark_node_get_delimiter_char(document.at({0, 0})), '*');
    EXPECT_EQ(cmark_node_get_delimiter_char(document.at({0, 1})), 0);  // text
    EXPECT_EQ(cmark_node_get_delimiter_char(document.at({0, 2})), '_');
    EXPECT_EQ(cmark_node_get_delimiter_char(document.at({0, 4})), '_');
    // The strong inside the underscore emphasis keeps its own "*".
    EXPECT_EQ(cmark_node_get_delimiter_char(document.at({0, 4, 0})), '*');

    const Document parsed = Document::parsing("*a* __b__ _**c**_");
    // The converted tree carries the same characters as cmark's nodes.
    EXPECT_EQ(parsed.child({0, 0})->raw().markup->sourceDelimiter(), '*');
    EXPECT_EQ(parsed.child({0, 2})->raw().markup->sourceDelimiter(), '_');
    EXPECT_EQ(parsed.child({0, 4, 0})->raw().markup->sourceDelimiter(), '*');
    EXPECT_EQ(parsed.child({0, 1})->raw().markup->sourceDelimiter(), std::nullopt);
    // A node built in code reports no delimiter.
    EXPECT_EQ(Emphasis(Text("a")).raw().markup->sourceDelimiter(), std::nullopt);
}

}  // namespace
}  // namespace markdown
