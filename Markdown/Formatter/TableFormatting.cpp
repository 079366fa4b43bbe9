// Tables print as one unit: each cell's content is formatted on its own, then the columns are
// padded to common widths under a delimiter row that carries the alignments.
#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/Visitor/MarkupRewriter.h"

#include <algorithm>
#include <limits>

namespace markdown {

namespace {

/// Soft breaks become spaces; a row holds one line.
class BreakDeleter final : public MarkupRewriter<BreakDeleter> {
public:
    Result visitSoftBreak(const SoftBreak&) override { return Text(" "); }
};

bool holdsSoftBreak(const RawMarkup& node) {
    // Most cells hold leaves only, which are looked at in place.
    bool leavesOnly = true;
    for (const RawMarkupRef& child : node.children()) {
        if (child->kind() == MarkupKind::softBreak) {
            return true;
        }
        leavesOnly = leavesOnly && child->childCount() == 0;
    }
    if (leavesOnly) {
        return false;
    }
    std::vector<const RawMarkup*> pending{&node};
    while (!pending.empty()) {
        const RawMarkup* current = pending.back();
        pending.pop_back();
        if (current->kind() == MarkupKind::softBreak) {
            return true;
        }
        for (const RawMarkupRef& child : current->children()) {
            pending.push_back(child.get());
        }
    }
    return false;
}

/// The width a delimiter cell needs for its alignment.
int64_t minimumWidth(const std::optional<TableColumnAlignment>& alignment) {
    if (!alignment) {
        return 1;
    }
    return *alignment == TableColumnAlignment::center ? 3 : 2;
}

std::string delimiter(const std::optional<TableColumnAlignment>& alignment, int64_t width) {
    const auto dashes = [](int64_t count) {
        return std::string(static_cast<std::size_t>(std::max<int64_t>(0, count)), '-');
    };
    if (!alignment) return dashes(width);
    switch (*alignment) {
        case TableColumnAlignment::left: return ":" + dashes(width - 1);
        case TableColumnAlignment::center: return ":" + dashes(width - 2) + ":";
        case TableColumnAlignment::right: return dashes(width - 1) + ":";
    }
    return dashes(width);
}

struct CellLayout {
    std::string text;
    uint64_t colspan = 1;
    /// The text's length in user-perceived characters.
    int64_t length = 0;
    /// No character of the text can join another into one: the text's length adds to what stands
    /// beside it.
    bool joinsNone = true;
};

/// A cell's layout for its text.
CellLayout layout(std::string text, uint64_t colspan) {
    if (const std::optional<std::size_t> length = unicode::graphemeClusterCountWithoutJoins(text)) {
        return {std::move(text), colspan, static_cast<int64_t>(*length), true};
    }
    const int64_t length = MarkupFormatter::characterCount(text);
    return {std::move(text), colspan, length, false};
}

/// A cell's text as the row holds it. A cell holding only a caret would read back as a cell
/// continued from above (which a head cell may be); a backslash before the bar that ends the cell
/// would escape the bar; white space at either edge is trimmed off a cell.
std::string cellText(const Table::Cell& cell, MarkupFormatter& cellFormatter) {
    std::string text = cellFormatter.formatCellContent(cell);
    if (text == "^") {
        return cell.rowspan() == 0 ? text : "\\^";
    }
    const auto reference = [](char c) { return c == '\v' ? std::string("&#11;") : std::string("&#12;"); };
    if (!text.empty() && (text.front() == '\v' || text.front() == '\f')) {
        text = reference(text.front()) + text.substr(1);
    }
    if (!text.empty() && (text.back() == '\v' || text.back() == '\f')) {
        const char last = text.back();
        text.pop_back();
        text += reference(last);
    }
    if (!text.empty() && text.back() == '\\') {
        text += ' ';
    }
    return text;
}

std::vector<CellLayout> rowLayout(const Markup& row, MarkupFormatter& cellFormatter, bool isHead) {
    std::vector<CellLayout> cells;
    cells.reserve(static_cast<std::size_t>(row.childCount()));
    for (const Markup& child : row.children()) {
        const Table::Cell cell = *child.as<Table::Cell>();
        cells.push_back(layout(!isHead && cell.rowspan() == 0 ? "^" : cellText(cell, cellFormatter), cell.colspan()));
    }
    return cells;
}

/// Writes a row's line into `line`; gives its length where no character of it joins another.
std::optional<int64_t> joinedRow(std::string& line, const std::vector<CellLayout>& cells,
                                 const std::vector<int64_t>& widths,
                                 std::size_t printedColumns = std::numeric_limits<std::size_t>::max()) {
    line = "|";
    bool joinsNone = true;
    const std::size_t columns = std::min(widths.size(), printedColumns);
    std::size_t overflow = 0;
    for (std::size_t column = 0; column < columns; ++column) {
        if (column > 0) line += "|";
        const CellLayout empty;
        const CellLayout& cell = column < cells.size() ? cells[column] : empty;
        if (cell.colspan == 0) {
            continue;
        }
        int64_t width = 0;
        for (std::size_t spanned = column; spanned < columns && spanned < column + cell.colspan; ++spanned) {
            width += widths[spanned];
        }
        line += cell.text;
        line.append(static_cast<std::size_t>(std::max<int64_t>(0, width - cell.length)), ' ');
        joinsNone = joinsNone && cell.joinsNone;
        if (column + cell.colspan > widths.size()) {
            // A cell that spans past the last column: each bar more adds an empty cell to it.
            overflow = static_cast<std::size_t>(column + cell.colspan - widths.size());
        }
    }
    line += '|';
    line.append(overflow, '|');
    // Bars, spaces and texts none of whose characters join: the line is as long as its bytes
    // outside the texts and the texts' lengths.
    std::optional<int64_t> length;
    if (joinsNone) {
        int64_t textBytes = 0, textLength = 0;
        for (std::size_t column = 0; column < columns && column < cells.size(); ++column) {
            if (cells[column].colspan == 0) continue;
            textBytes += static_cast<int64_t>(cells[column].text.size());
            textLength += cells[column].length;
        }
        length = static_cast<int64_t>(line.size()) - textBytes + textLength;
    }
    return length;
}

/// How many of a body row's cells it prints: the empty cells that end it are left to the parser,
/// which fills a short row with cells of its own, where a ditto cell below would otherwise join
/// one of them. A row the parser filled reads back so, and a printed empty cell would not.
std::size_t printedCellCount(const Markup& row, const Markup* nextRow) {
    const RawMarkup& cells = *row.raw().markup;
    const std::size_t count = static_cast<std::size_t>(cells.childCount());
    std::size_t end = count;
    while (end > 1) {
        const RawMarkup& cell = *cells.child(static_cast<int64_t>(end - 1));
        const auto* spans = cell.data().as<RawMarkupData::TableCell>();
        if (cell.childCount() > 0 || spans->colspan != 1 || spans->rowspan != 1) break;
        --end;
    }
    constexpr std::size_t all = std::numeric_limits<std::size_t>::max();
    if (!nextRow || end == count) return all;
    const RawMarkup& below = *nextRow->raw().markup;
    for (std::size_t column = end; column < count && column < static_cast<std::size_t>(below.childCount()); ++column) {
        if (below.child(static_cast<int64_t>(column))->data().as<RawMarkupData::TableCell>()->rowspan == 0) {
            return end;
        }
    }
    return all;
}

}  // namespace

MarkupFormatter::Options MarkupFormatter::cellOptions(const Options& options) {
    Options cellOptions = options;
    cellOptions.customLinePrefix.clear();
    cellOptions.preferredLineLimit.reset();
    return cellOptions;
}

std::string MarkupFormatter::formatCellContent(const Table::Cell& cell) {
    // A cell without soft breaks is formatted in place, by one formatter for all the cells of a
    // table: its lines take no prefix, and a row holds one line.
    const RawMarkup& raw = *cell.raw().markup;
    const RawMarkup::ChildRange children = raw.children();
    // Most cells hold texts and code spans alone, which print without a walk.
    const bool textsAndCode = std::all_of(children.begin(), children.end(), [](const RawMarkupRef& child) {
        return child->kind() == MarkupKind::text || child->kind() == MarkupKind::inlineCode;
    });
    if (!textsAndCode && holdsSoftBreak(raw)) {
        return formatIndependently(cell, formattingOptions);
    }
    printer_.clear();
    printer_.setLineStart(false, false);
    printer_.setCountsLengths(false);
    closedEmphasisEnd_ = std::string::npos;
    closedStrikethroughEnd_ = std::string::npos;
    cellInPlace_ = true;
    enterCell(cell);
    if (!textsAndCode) {
        walk(cell, true);
        return result();
    }
    // As the walk prints them: each text of a cell alone.
    for (int64_t index = 0; index < raw.childCount(); ++index) {
        const RawMarkup& child = *raw.child(index);
        if (child.kind() == MarkupKind::text) {
            printTextRun(cell, index, false);
        } else {
            printInlineCode(cell, child.data().as<RawMarkupData::InlineCode>()->code, index);
        }
    }
    prefixBlock_.reset();
    return result();
}

void MarkupFormatter::enterCell(const Table::Cell& cell) {
    if (!cellDirectiveDepth_) {
        learnAncestors(cell, true);
        cellDirectiveDepth_ = directiveDepth_;
        return;
    }
    // The cells this formatter prints are of one table: what stands above their rows is known.
    linkTextDepth_ = 0;
    inTableCell_ = true;
    heading_.reset();
    emphasisMarkers_.clear();
    strikethroughDepth_ = 0;
    directiveDepth_ = *cellDirectiveDepth_;
    movable_.reset();
    openHTMLBlockEnd_ = std::string::npos;
    loneTag_.reset();
    enterBlock(cell);
    forgetListMarkers();
}

std::string MarkupFormatter::formatIndependently(const Table::Cell& cell, const Options& options) {
    std::optional<Markup> rewritten = cell.detachedFromParent();
    if (holdsSoftBreak(*rewritten->raw().markup)) {
        rewritten = BreakDeleter().visit(*rewritten);
        precondition(rewritten.has_value(), "A table cell rewrite gave no cell");
    }
    MarkupFormatter formatter(cellOptions(options));
    formatter.printer_.setLineStart(false, false);
    formatter.printer_.setCountsLengths(false);
    for (const Markup& child : rewritten->children()) {
        formatter.visit(child);
    }
    return formatter.result();
}

std::string MarkupFormatter::formatTablePart(const Markup& part, const Options& options) {
    switch (part.kind()) {
        case MarkupKind::tableCell: return formatIndependently(*part.as<Table::Cell>(), options);
        case MarkupKind::tableHead:
        case MarkupKind::tableRow: {
            MarkupFormatter cellFormatter(cellOptions(options));
            std::vector<CellLayout> cells = rowLayout(part, cellFormatter, part.kind() == MarkupKind::tableHead);
            std::vector<int64_t> widths;
            for (const CellLayout& cell : cells) widths.push_back(cell.length);
            std::string line;
            joinedRow(line, cells, widths);
            return line;
        }
        default: {
            std::string rows;
            for (const Markup& row : part.children()) {
                if (!rows.empty()) rows += "\n";
                rows += formatTablePart(row, options);
            }
            return rows;
        }
    }
}

void MarkupFormatter::visitTable(const Table& node) {
    separateBlock(node);
    const Table::Head head = node.head();
    const Table::Body body = node.body();
    const std::size_t columns = static_cast<std::size_t>(std::max<int64_t>(head.childCount(), body.maxColumnCount()));

    MarkupFormatter cellFormatter(cellOptions(formattingOptions));
    const std::vector<CellLayout> headCells = rowLayout(head, cellFormatter, true);
    std::vector<std::vector<CellLayout>> bodyCells;
    std::vector<Markup> rows;
    for (const Markup& row : body.children()) {
        bodyCells.push_back(rowLayout(row, cellFormatter, false));
        rows.push_back(row);
    }

    // Alignments past the last column are ignored, and a column past the last alignment has none.
    const Table::ColumnAlignments& given = node.columnAlignments();
    const auto alignment = [&](std::size_t column) {
        return column < given.size() ? given[column] : std::optional<TableColumnAlignment>();
    };

    std::vector<int64_t> widths(columns);
    for (std::size_t column = 0; column < columns; ++column) {
        widths[column] = minimumWidth(alignment(column));
        if (column < headCells.size())
            widths[column] = std::max(widths[column], headCells[column].length);
        for (const auto& cells : bodyCells) {
            if (column < cells.size())
                widths[column] = std::max(widths[column], cells[column].length);
        }
    }

    // One line's memory serves every row.
    std::string line;
    const auto printRow = [&](const std::optional<int64_t>& length, const Markup& row) {
        if (length) {
            printer_.printCounted(line, *length, row, *this);
        } else {
            print(line, row);
        }
    };
    printRow(joinedRow(line, headCells, widths), head);
    queueNewline();
    std::string delimiters = "|";
    for (std::size_t column = 0; column < columns; ++column) {
        if (column > 0) delimiters += "|";
        delimiters += delimiter(alignment(column), widths[column]);
    }
    print(delimiters + "|", head);
    queueNewline();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Markup* const nextRow = row + 1 < rows.size() ? &rows[row + 1] : nullptr;
        printRow(joinedRow(line, bodyCells[row], widths, printedCellCount(rows[row], nextRow)), rows[row]);
        queueNewline();
    }
}

namespace {

[[noreturn]] void refuseTablePart(std::string_view visit) {
    fatalError("Do not call " + std::string(visit) +
               " directly; markdown tables must be formatted as a single unit. Call `visitTable` on the parent "
               "table");
}

}  // namespace

void MarkupFormatter::visitTableHead(const Table::Head&) { refuseTablePart("visitTableHead(_:)"); }
void MarkupFormatter::visitTableBody(const Table::Body&) { refuseTablePart("visitTableBody(_:)"); }
void MarkupFormatter::visitTableRow(const Table::Row&) { refuseTablePart("visitTableRow(_:)"); }
void MarkupFormatter::visitTableCell(const Table::Cell&) { refuseTablePart("visitTableCell(_:)"); }

}  // namespace markdown
