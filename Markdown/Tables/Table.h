#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Table final : public NodeType<Table, BlockMarkup, MarkupKind::table> {
public:
    using NodeType::NodeType;
    using ColumnAlignment = TableColumnAlignment;

    class Head;
    class Body;
    class Row;
    class Cell;
};

class Table::Head final : public NodeType<Table::Head, Markup, MarkupKind::tableHead> {
public:
    using NodeType::NodeType;
};

class Table::Body final : public NodeType<Table::Body, Markup, MarkupKind::tableBody> {
public:
    using NodeType::NodeType;
};

class Table::Row final : public NodeType<Table::Row, Markup, MarkupKind::tableRow> {
public:
    using NodeType::NodeType;
};

class Table::Cell final : public NodeType<Table::Cell, PlainTextConvertibleMarkup, MarkupKind::tableCell> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
