// Tables: a block with per-column alignments over a head row and a body of rows of cells.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/Infrastructure/LifetimeBound.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace markdown {

/// A table has exactly two children, a Head at index 0 and a Body at index 1; the head and the rows
/// hold only cells, the body only rows. Rows may hold different numbers of cells: nothing pads or
/// cuts them. The alignment entry i applies to the i-th cell of the head and of every row.
class MARKDOWN_TEXT_OWNER Table final : public NodeType<Table, BlockMarkup, MarkupKind::table> {
public:
    using NodeType::NodeType;
    using ColumnAlignment = TableColumnAlignment;
    /// One entry per column; an absent entry means no alignment.
    using ColumnAlignments = std::vector<std::optional<ColumnAlignment>>;

    class Head;
    class Body;
    class Row;
    class Cell;

    /// A table over `header` and `body` (shared). The alignments are padded with absent entries up
    /// to the column count, never cut; an empty list stands for no alignments at all.
    Table(ColumnAlignments columnAlignments, const Head& header, const Body& body);

    const ColumnAlignments& columnAlignments() const MARKDOWN_LIFETIMEBOUND {
        return payload<RawMarkupData::Table>().columnAlignments;
    }
    /// The setters below always rebuild the table over its head and body, padding the alignments
    /// against them. Edits made through a row's or a cell's own handle leave the alignments as they
    /// are, so the list can then be shorter than the column count.
    void setColumnAlignments(ColumnAlignments columnAlignments);

    /// Child 0, the head (a table without children stops the program).
    Head head() const;
    void setHead(const Head& head);
    /// Child 1, the body (a table with fewer than two children stops the program).
    Body body() const;
    void setBody(const Body& body);

    /// The largest cell count of the head and of every body row.
    int64_t maxColumnCount() const;
    /// Whether the head has no cells and the body no rows.
    bool isEmpty() const;
};

/// One cell: inline content spanning `colspan` columns and `rowspan` rows. A span of 0 marks a
/// cell that lies under an earlier cell's span (to its left for colspan, above for rowspan); spans
/// are stored as given and never checked.
class MARKDOWN_TEXT_OWNER Table::Cell final : public NodeType<Table::Cell, PlainTextConvertibleMarkup, MarkupKind::tableCell>,
                          public InlineContainer<Table::Cell> {
public:
    using InlineContainer::plainText;
    using NodeType::NodeType;

    template <RangeOf<InlineMarkup> R>
    Cell(uint64_t colspan, uint64_t rowspan, R&& children, bool inheritSourceRange = false)
        : NodeType(makeRoot(RawMarkupData::TableCell{colspan, rowspan},
                            rawNodesOfFamily<InlineMarkup>(std::forward<R>(children)), inheritSourceRange)) {}
    Cell(uint64_t colspan, uint64_t rowspan, std::initializer_list<InlineMarkup> children,
         bool inheritSourceRange = false)
        : Cell(colspan, rowspan, std::vector<InlineMarkup>(children), inheritSourceRange) {}

    /// The forms without spans give a cell spanning one column and one row.
    Cell() : Cell(std::vector<InlineMarkup>{}) {}
    template <RangeOf<InlineMarkup> R>
    explicit Cell(R&& children, bool inheritSourceRange = false)
        : Cell(1, 1, std::forward<R>(children), inheritSourceRange) {}
    Cell(std::initializer_list<InlineMarkup> children, bool inheritSourceRange = false)
        : Cell(1, 1, std::vector<InlineMarkup>(children), inheritSourceRange) {}
    template <class... Children>
    requires(sizeof...(Children) > 0 &&
             (std::convertible_to<const Children&, InlineMarkup> && ...)) explicit Cell(const Children&... children)
        : Cell(std::vector<InlineMarkup>{InlineMarkup(children)...}) {}

    uint64_t colspan() const { return payload<RawMarkupData::TableCell>().colspan; }
    uint64_t rowspan() const { return payload<RawMarkupData::TableCell>().rowspan; }
    /// Both span setters keep the other span and the children, and always rebuild.
    void setColspan(uint64_t colspan) { replacePayload(RawMarkupData::TableCell{colspan, rowspan()}, true); }
    void setRowspan(uint64_t rowspan) { replacePayload(RawMarkupData::TableCell{colspan(), rowspan}, true); }
};

/// The shape of the head and the rows (kind K): built from cells, with cell-list edits that keep
/// the node's own range.
template <class Self, MarkupKind K>
class TableCellContainer : public NodeType<Self, Markup, K> {
    using Node = NodeType<Self, Markup, K>;

public:
    using Node::Node;

    TableCellContainer() : TableCellContainer(std::vector<Table::Cell>{}) {}
    template <RangeOf<Table::Cell> R>
    explicit TableCellContainer(R&& cells)
        : Node(Node::makeRoot(RawMarkupData::withoutPayload(K),
                              rawNodesOfFamily<Table::Cell>(std::forward<R>(cells)))) {}
    TableCellContainer(std::initializer_list<Table::Cell> cells)
        : TableCellContainer(std::vector<Table::Cell>(cells)) {}
    template <class... Cells>
    requires(sizeof...(Cells) > 0 &&
             (std::convertible_to<const Cells&, Table::Cell> && ...)) explicit TableCellContainer(const Cells&... cells)
        : TableCellContainer(std::vector<Table::Cell>{Table::Cell(cells)...}) {}

    /// The children as cells, converted when reached; a child that is no cell stops the program.
    TypedChildren<Table::Cell> cells() const { return TypedChildren<Table::Cell>(this->children()); }

    template <RangeOf<Table::Cell> R>
    void setCells(R&& cells) {
        replaceCellsInRange({0, this->childCount()}, std::forward<R>(cells));
    }
    void setCells(std::initializer_list<Table::Cell> cells) { setCells(std::vector<Table::Cell>(cells)); }

    template <RangeOf<Table::Cell> R>
    void replaceCellsInRange(ChildIndexRange range, R&& cells) {
        replaceChildrenOf<Table::Cell>(static_cast<Self&>(*this), range, std::forward<R>(cells));
    }
    void replaceCellsInRange(ChildIndexRange range, std::initializer_list<Table::Cell> cells) {
        replaceCellsInRange(range, std::vector<Table::Cell>(cells));
    }

    void appendCell(const Table::Cell& cell) { replaceCellsInRange({this->childCount(), this->childCount()}, {cell}); }
};

/// The header row.
class MARKDOWN_TEXT_OWNER Table::Head final : public TableCellContainer<Table::Head, MarkupKind::tableHead> {
public:
    using TableCellContainer::TableCellContainer;
};

/// One row of the body.
class MARKDOWN_TEXT_OWNER Table::Row final : public TableCellContainer<Table::Row, MarkupKind::tableRow> {
public:
    using TableCellContainer::TableCellContainer;
};

/// The rows under the header.
class MARKDOWN_TEXT_OWNER Table::Body final : public NodeType<Table::Body, Markup, MarkupKind::tableBody> {
public:
    using NodeType::NodeType;

    Body() : Body(std::vector<Row>{}) {}
    template <RangeOf<Row> R>
    explicit Body(R&& rows)
        : NodeType(makeRoot(RawMarkupData::withoutPayload(kKind), rawNodesOfFamily<Row>(std::forward<R>(rows)))) {}
    Body(std::initializer_list<Row> rows) : Body(std::vector<Row>(rows)) {}
    template <class... Rows>
    requires(sizeof...(Rows) > 0 && (std::convertible_to<const Rows&, Row> && ...)) explicit Body(const Rows&... rows)
        : Body(std::vector<Row>{Row(rows)...}) {}

    /// The children as rows, converted when reached; a child that is no row stops the program.
    TypedChildren<Row> rows() const { return TypedChildren<Row>(children()); }

    template <RangeOf<Row> R>
    void setRows(R&& rows) {
        replaceRowsInRange({0, childCount()}, std::forward<R>(rows));
    }
    void setRows(std::initializer_list<Row> rows) { setRows(std::vector<Row>(rows)); }

    /// The container edit: the body keeps its own range.
    template <RangeOf<Row> R>
    void replaceRowsInRange(ChildIndexRange range, R&& rows) {
        replaceChildrenOf<Row>(*this, range, std::forward<R>(rows));
    }
    void replaceRowsInRange(ChildIndexRange range, std::initializer_list<Row> rows) {
        replaceRowsInRange(range, std::vector<Row>(rows));
    }

    void appendRow(const Row& row) { replaceRowsInRange({childCount(), childCount()}, {row}); }

    /// The largest cell count over all rows; 0 without rows.
    int64_t maxColumnCount() const;
};

}  // namespace markdown
