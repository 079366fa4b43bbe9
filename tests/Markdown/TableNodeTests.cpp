/*
 * Tests the table node family: how a table pads its column alignments to its widest head or row,
 * how setters and child edits rebuild nodes and keep or drop ranges, typed access to head, body,
 * rows and cells, and how malformed children stop the program. Most tests start from parsedTable,
 * a raw tree with ranges, and compare the cell texts gathered by cellTexts.
 */
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;
using Alignment = Table::ColumnAlignment;
using Alignments = Table::ColumnAlignments;

constexpr auto left = Alignment::left;
constexpr auto center = Alignment::center;
constexpr auto right = Alignment::right;

// A cell holding a single Text child.
Table::Cell cell(const std::string& text) { return Table::Cell(Text(text)); }

// count copies of the same "x" cell, so only the count matters in these tests.
std::vector<Table::Cell> cells(int64_t count) { return std::vector<Table::Cell>(count, cell("x")); }

// One row per entry, each with that many cells: body({2, 5, 3}) gives three rows of 2, 5 and 3
// cells.
Table::Body body(const std::vector<int64_t>& rowWidths) {
    std::vector<Table::Row> rows;
    for (const int64_t width : rowWidths) {
        rows.emplace_back(cells(width));
    }
    return Table::Body(rows);
}

RawMarkupRef rawCell(const std::string& text, int64_t line, int64_t column) {
    // The end column is the start column plus the text length: "h1" at column 3 spans 3 to 5. The
    // cell and its text share that range.
    const int64_t end = column + static_cast<int64_t>(text.size());
    return RawMarkup::create(RawMarkupData::TableCell{1, 1}, lines(line, column, line, end),
                             {rawText(text, lines(line, column, line, end))});
}

/// "| h1 | h2 |\n|:-|-:|\n| a | b |\n| c |" as the only block of a document, every node with its
/// range; the alignments are [left, right].
Document parsedTable() {
    RawMarkupRef head = rawNode(MarkupKind::tableHead, {rawCell("h1", 1, 3), rawCell("h2", 1, 8)}, lines(1, 1, 1, 12));
    RawMarkupRef first = rawNode(MarkupKind::tableRow, {rawCell("a", 3, 3), rawCell("b", 3, 7)}, lines(3, 1, 3, 10));
    RawMarkupRef second = rawNode(MarkupKind::tableRow, {rawCell("c", 4, 3)}, lines(4, 1, 4, 6));
    RawMarkupRef tableBody = rawNode(MarkupKind::tableBody, {first, second}, lines(3, 1, 4, 6));
    // The table payload holds the alignments [left, right]; the table and the document share the
    // range 1:1-4:6.
    RawMarkupRef table = RawMarkup::create(RawMarkupData::Table{{left, right}}, lines(1, 1, 4, 6), {head, tableBody});
    return Document(MarkupData::makeRoot(rawNode(MarkupKind::document, {table}, lines(1, 1, 4, 6))));
}

/// The plain text of each cell of a head or row; for a body, each row's cell texts joined by "|".
std::vector<std::string> cellTexts(const Markup& node) {
    // Recursion: a cell child gives its plain text, and any other child (a row) gives its own
    // cells joined by "|". A body with rows [a, b] and [c] gives "a|b" and "c", and a row without
    // cells gives "".
    std::vector<std::string> texts;
    for (const Markup& child : node.children()) {
        if (child.is<Table::Cell>()) {
            texts.push_back(plainTextOf(child));
            continue;
        }
        std::string joined;
        for (const std::string& text : cellTexts(child)) {
            joined += (joined.empty() ? "" : "|") + text;
        }
        texts.push_back(joined);
    }
    return texts;
}

TEST(TableInitializer, PadsTheAlignmentsToTheColumnCountButNeverCuts) {
    struct Case {
        const char* name;
        Alignments alignments;
        int64_t headCells;
        std::vector<int64_t> rowWidths;
        Alignments expected;
        int64_t maxColumnCount;
        bool isEmpty;
    };
    const std::vector<Case> cases = {
        {"no alignments, head of 3", {}, 3, {}, {std::nullopt, std::nullopt, std::nullopt}, 3, false},
        {"a row wider than the head", {left}, 2, {1, 4}, {left, std::nullopt, std::nullopt, std::nullopt}, 4, false},
        {"more alignments than columns",
         {left, center, right, left, center},
         2,
         {2},
         {left, center, right, left, center},
         2,
         false},
        {"empty head and body", {right}, 0, {}, {right}, 0, true},
        {"empty head, empty rows", {}, 0, {0, 0}, {}, 0, false},
        {"exactly as many", {center, std::nullopt}, 2, {1}, {center, std::nullopt}, 2, false},
    };
    // Worked case "a row wider than the head": the alignments [left] against a head of 2 and rows
    // of 1 and 4 pad to the widest, 4. "more alignments than columns" keeps all 5. "empty head,
    // empty rows" is not empty, since the body still has rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built without a parse, so the table has no range, and it always has exactly two
        // children, head and body.
        const Table table(c.alignments, Table::Head(cells(c.headCells)), body(c.rowWidths));
        EXPECT_EQ(table.columnAlignments(), c.expected);
        EXPECT_EQ(table.maxColumnCount(), c.maxColumnCount);
        EXPECT_EQ(table.isEmpty(), c.isEmpty);
        EXPECT_EQ(table.childCount(), 2);
        EXPECT_FALSE(table.range().has_value());
    }
}

TEST(TableSetters, PadAgainstTheTablesNewHeadAndBodyAndAlwaysRebuild) {
    struct Case {
        const char* name;
        std::function<void(Table&)> edit;
        Alignments expected;
        std::vector<std::string> headTexts;
        int64_t rowCount;
    };
    const std::vector<Case> cases = {
        {"empty alignments",
         [](Table& t) { t.setColumnAlignments({}); },
         {std::nullopt, std::nullopt},
         {"h1", "h2"},
         2},
        {"same alignments",
         [](Table& t) {
             t.setColumnAlignments({left, right});
         },
         {left, right},
         {"h1", "h2"},
         2},
        {"narrower head keeps the length",
         [](Table& t) { t.setHead(Table::Head(cell("n"))); },
         {left, right},
         {"n"},
         2},
        {"wider head pads",
         [](Table& t) { t.setHead(Table::Head(cells(3))); },
         {left, right, std::nullopt},
         {"x", "x", "x"},
         2},
        {"wider body pads",
         [](Table& t) { t.setBody(body({4})); },
         {left, right, std::nullopt, std::nullopt},
         {"h1", "h2"},
         1},
        {"same head", [](Table& t) { t.setHead(t.head()); }, {left, right}, {"h1", "h2"}, 2},
    };
    // Each case edits a copy of the parsed table, so the document at the end of the loop still
    // holds the original [left, right].
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Document document = parsedTable();
        const Markup before = *document.child(0);
        Table table = *before.as<Table>();
        c.edit(table);
        EXPECT_EQ(table.columnAlignments(), c.expected);
        EXPECT_EQ(cellTexts(table.head()), c.headTexts);
        EXPECT_EQ(table.body().childCount(), c.rowCount);
        // Every setter rebuilds the node, even "same alignments" and "same head", so no case stays
        // identical to the parsed table.
        EXPECT_FALSE(table.isIdentical(before));
        // The rebuilt table and the root it was copied into both lose their ranges.
        EXPECT_FALSE(table.range().has_value());
        EXPECT_FALSE(table.root().range().has_value());
        EXPECT_EQ(document.child(0)->as<Table>()->columnAlignments(), (Alignments{left, right}));
    }
}

TEST(TableAccess, HeadAndBodyAreChildrenOfTheTable) {
    const Document document = parsedTable();
    const Table table = *document.child(0)->as<Table>();
    const Table::Head head = table.head();
    const Table::Body tableBody = table.body();
    EXPECT_TRUE(head.parent()->isIdentical(table));
    // The head is always child 0 and the body child 1.
    EXPECT_EQ(head.indexInParent(), 0);
    EXPECT_TRUE(tableBody.parent()->isIdentical(table));
    EXPECT_EQ(tableBody.indexInParent(), 1);
    EXPECT_EQ(cellTexts(head), (std::vector<std::string>{"h1", "h2"}));
    std::vector<std::vector<std::string>> rows;
    for (const Table::Row& row : tableBody.rows()) {
        rows.push_back(cellTexts(row));
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
    EXPECT_EQ(table.maxColumnCount(), 2);
    EXPECT_FALSE(table.isEmpty());

    // A head with cells is not empty, even over a body without rows.
    EXPECT_FALSE(Table({}, Table::Head(cell("h")), Table::Body()).isEmpty());
}

TEST(TableBody, MaxColumnCountIsTheWidestRow) {
    // An empty body and a body whose only row has no cells both give 0.
    EXPECT_EQ(Table::Body().maxColumnCount(), 0);
    EXPECT_EQ(body({2, 5, 3}).maxColumnCount(), 5);
    EXPECT_EQ(body({0}).maxColumnCount(), 0);
}

TEST(TableEdits, RowAndCellEditsKeepTheirRangeAndLeaveTheAlignments) {
    const Document document = parsedTable();
    Table::Body tableBody = document.child(0)->as<Table>()->body();
    // Appending a row keeps the range of the body, of the table and of the document, unlike the
    // table setters above.
    tableBody.appendRow(Table::Row(cells(4)));
    EXPECT_EQ(tableBody.childCount(), 3);
    EXPECT_EQ(tableBody.range(), lines(3, 1, 4, 6));
    EXPECT_EQ(tableBody.parent()->range(), lines(3, 1, 4, 6));
    EXPECT_EQ(tableBody.root().range(), lines(3, 1, 4, 6));
    // The table was rebuilt by path copying: its payload is unchanged, so now shorter than its width.
    const Table table = *tableBody.parent()->as<Table>();
    EXPECT_EQ(table.columnAlignments(), (Alignments{left, right}));
    // The widest row now has 4 cells while the alignments stay at 2, since only the table setters
    // pad them.
    EXPECT_EQ(table.maxColumnCount(), 4);

    // The path {0, 1, 1} is the table, its body and the body's second row, the one holding "c".
    Table::Row row = *document.child({0, 1, 1})->as<Table::Row>();
    // The empty range {0, 0} removes nothing and inserts "new" before "c".
    row.replaceCellsInRange({0, 0}, {cell("new")});
    row.appendCell(cell("last"));
    EXPECT_EQ(cellTexts(row), (std::vector<std::string>{"new", "c", "last"}));
    EXPECT_EQ(row.range(), lines(4, 1, 4, 6));

    Table::Head head = document.child(0)->as<Table>()->head();
    // Clearing every cell leaves a head with no children whose range is kept.
    head.setCells(std::vector<Table::Cell>{});
    EXPECT_EQ(head.childCount(), 0);
    EXPECT_EQ(head.range(), lines(1, 1, 1, 12));

    Table::Body rows = document.child(0)->as<Table>()->body();
    // The range {0, 1} removes the first row; setRows then replaces all rows with a single one.
    rows.replaceRowsInRange({0, 1}, std::vector<Table::Row>{});
    rows.setRows({Table::Row(cell("only"))});
    ASSERT_EQ(rows.childCount(), 1);
    EXPECT_EQ(cellTexts(*rows.child(0)), (std::vector<std::string>{"only"}));
}

TEST(TableCell, SpansAreStoredAsGivenAndSettersAlwaysRebuild) {
    struct Case {
        const char* name;
        Table::Cell built;
        uint64_t colspan;
        uint64_t rowspan;
    };
    const std::vector<Case> cases = {
        {"without spans", Table::Cell(Text("a")), 1, 1},
        {"brace list", Table::Cell{Text("a"), Text("b")}, 1, 1},
        {"no children", Table::Cell(), 1, 1},
        {"zero spans", Table::Cell(0, 0, {Text("a")}), 0, 0},
        {"wide and tall", Table::Cell(3, 2, std::vector<InlineMarkup>{}), 3, 2},
    };
    // A cell built without spans gets colspan and rowspan of 1, and zero spans are stored as given
    // rather than raised. No built cell has a range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built.colspan(), c.colspan);
        EXPECT_EQ(c.built.rowspan(), c.rowspan);
        EXPECT_FALSE(c.built.range().has_value());
    }

    const Document document = parsedTable();
    const Markup before = *document.child({0, 0, 1});
    Table::Cell edited = *before.as<Table::Cell>();
    // The setter rebuilds the cell whatever the value, so the cell is no longer identical to the
    // parsed one and loses its range, as do its parent and the root; its text is kept.
    edited.setColspan(1);
    EXPECT_FALSE(edited.isIdentical(before));
    EXPECT_FALSE(edited.range().has_value());
    EXPECT_FALSE(edited.parent()->range().has_value());
    EXPECT_FALSE(edited.root().range().has_value());
    EXPECT_EQ(edited.plainText(), "h2");

    // The two spans are independent: setting one leaves the other as last set.
    edited.setRowspan(0);
    edited.setColspan(2);
    EXPECT_EQ(edited.colspan(), 2u);
    EXPECT_EQ(edited.rowspan(), 0u);
    EXPECT_EQ(edited.plainText(), "h2");
}

TEST(TableCell, InheritsItsChildrensRangeOnlyWhenAsked) {
    const Document parsed = parsedSample();
    const std::vector<InlineMarkup> inlines = parsed.child(0)->as<Paragraph>()->inlineChildren().toVector();
    // The inlines of the first paragraph of parsedSample run from 1:1 to 1:8. With true the cell
    // takes the range from the start of its first child to the end of its last; without it the
    // cell has none.
    EXPECT_EQ(Table::Cell(inlines, true).range(), lines(1, 1, 1, 8));
    EXPECT_EQ(Table::Cell(2, 1, inlines, true).range(), lines(1, 1, 1, 8));
    EXPECT_FALSE(Table::Cell(inlines).range().has_value());
    EXPECT_FALSE(Table::Cell(2, 1, inlines).range().has_value());
    EXPECT_EQ(Table::Cell(inlines).plainText(), "a b c");
    EXPECT_EQ(PlainTextConvertibleMarkup(Table::Cell(inlines)).plainText(), "a b c");
}

TEST(TableRowsAndHeads, InitializersTakeCellsInOrderWithoutRange) {
    const Document document = parsedTable();
    const std::vector<Table::Cell> parsedCells = document.child({0, 0})->as<Table::Head>()->cells().toVector();
    struct Case {
        const char* name;
        Markup built;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"empty head", Table::Head(), {}},
        {"one cell", Table::Row(cell("a")), {"a"}},
        {"separate cells", Table::Head(cell("a"), cell("b"), cell("c")), {"a", "b", "c"}},
        {"list literal", Table::Row{cell("b"), cell("a")}, {"b", "a"}},
        {"parsed cells", Table::Row(parsedCells), {"h1", "h2"}},
        {"body of rows", Table::Body(Table::Row(cell("r1"), cell("r2")), Table::Row()), {"r1|r2", ""}},
        {"body list literal", Table::Body{Table::Row()}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built nodes keep their children in the order given, have no range and have no parent.
        EXPECT_EQ(cellTexts(c.built), c.texts);
        EXPECT_FALSE(c.built.range().has_value());
        EXPECT_FALSE(c.built.parent().has_value());
    }
}

/// A table whose children were replaced without checks.
Table malformed(std::vector<Markup> children) {
    // withUncheckedChildren skips the kind checks, so the tests can make tables that lack a head
    // or a body or hold them in the wrong order.
    return *Table({}, Table::Head(), Table::Body()).withUncheckedChildren(children).as<Table>();
}

TEST(TableDeathTest, MalformedTablesStopTheOperationsThatNeedTheirParts) {
    // With no children, reading the head, the widest row or emptiness stops the program, and so
    // does setBody, which needs the head.
    const Table none = malformed({});
    EXPECT_DEATH(none.head(), "");
    EXPECT_DEATH(none.maxColumnCount(), "");
    EXPECT_DEATH(none.isEmpty(), "");
    EXPECT_DEATH(Table(none).setBody(Table::Body()), "");

    // With only a head, reading the body stops, and so do the setters that pad against the body.
    const Table headOnly = malformed({Table::Head()});
    EXPECT_DEATH(headOnly.body(), "");
    EXPECT_DEATH(headOnly.isEmpty(), "");
    EXPECT_DEATH(Table(headOnly).setColumnAlignments({left}), "");
    EXPECT_DEATH(Table(headOnly).setHead(Table::Head()), "");
    // The body setter needs only the head, and restores the table's shape.
    Table mended = headOnly;
    // Setting a body of one 3-cell row gives the table both parts again and pads the alignments to
    // 3.
    mended.setBody(body({3}));
    EXPECT_EQ(mended.maxColumnCount(), 3);
    EXPECT_EQ(mended.columnAlignments().size(), 3u);

    // With a head that has cells, isEmpty answers without reading the body.
    EXPECT_FALSE(malformed({Table::Head(cell("h"))}).isEmpty());

    // The typed views check each child's kind; the message names the kind found and the view asked
    // for.
    const Table swapped = malformed({Table::Body(), Table::Head()});
    EXPECT_DEATH(swapped.head(), "Can't wrap a tableBody in a Head");
    EXPECT_DEATH(swapped.body(), "Can't wrap a tableHead in a Body");
}

TEST(TableDeathTest, TypedViewsAndRangesAreChecked) {
    // A row whose child is a Text: building the typed cells list stops at that child.
    const Table::Row row = *Table::Row(cell("a")).withUncheckedChildren({Text("t")}).as<Table::Row>();
    EXPECT_DEATH(row.cells().toVector(), "Can't wrap a text");
    const Table::Body rows = *Table::Body().withUncheckedChildren({Table::Head()}).as<Table::Body>();
    EXPECT_DEATH(rows.rows().toVector(), "Can't wrap a tableHead in a Row");

    Table::Head head(cell("a"));
    // The range {0, 2} runs past the head's single cell, and {-1, 0} in the next check starts
    // below zero; both stop the program.
    EXPECT_DEATH(head.replaceCellsInRange({0, 2}, {cell("b")}), "");
    Table::Body tableBody;
    EXPECT_DEATH(tableBody.replaceRowsInRange({-1, 0}, {Table::Row()}), "");
}

}  // namespace
}  // namespace markdown
