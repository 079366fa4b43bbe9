/*
 * Builds tables and rewrites them through their setters, keeping the alignment list at least as
 * long as the column count. The column count is the larger of the head's cell count and the
 * longest body row's. Each setter reads the children it keeps, then swaps the whole table node for
 * a new raw node over the kept and the new head and body. The new node carries no source range.
 */
#include "Markdown/Tables/Table.h"

#include "Markdown/Infrastructure/FatalError.h"

#include <algorithm>

namespace markdown {
namespace {

// Returns 0 when the parent has no children; rows of 2, 4 and 3 cells give 4.
int64_t largestChildCount(const RawMarkup& parent) {
    int64_t largest = 0;
    for (const RawMarkupRef& child : parent.children()) {
        largest = std::max(largest, child->childCount());
    }
    return largest;
}

/// Appends absent entries until there is one per column of the table over `head` and `body`;
/// a longer list is kept whole.
Table::ColumnAlignments padded(Table::ColumnAlignments alignments, const RawMarkup& head, const RawMarkup& body) {
    // Example: a head of 2 cells and rows of 3 and 1 cells give 3 columns, so [left] becomes
    // [left, absent, absent], while a list of 5 entries stays at 5.
    const auto columns = static_cast<std::size_t>(std::max(head.childCount(), largestChildCount(body)));
    if (alignments.size() < columns) {
        alignments.resize(columns);
    }
    return alignments;
}

/// Puts a table with `alignments` (padded) over exactly `head` and `body`, without range, in the
/// table's place.
void rebuild(Table& table, Table::ColumnAlignments alignments, RawMarkupRef head, RawMarkupRef body) {
    RawMarkupData data = RawMarkupData::Table{padded(std::move(alignments), *head, *body)};
    MarkupEditor::replaceSelf(table,
                              RawMarkup::create(std::move(data), std::nullopt, {std::move(head), std::move(body)}));
}

}  // namespace

Table::Table(ColumnAlignments columnAlignments, const Head& header, const Body& body)
    : NodeType(
          makeRoot(RawMarkupData::Table{padded(std::move(columnAlignments), *header.raw().markup, *body.raw().markup)},
                   {header.raw().markup, body.raw().markup})) {}

void Table::setColumnAlignments(ColumnAlignments columnAlignments) {
    precondition(childCount() >= 2, "A table needs a head and a body");
    const RawMarkup& raw = data().rawMarkup();
    // Both children are kept as they are; only the alignments change and are padded again.
    rebuild(*this, std::move(columnAlignments), raw.child(0), raw.child(1));
}

Table::Head Table::head() const {
    precondition(childCount() >= 1, "A table needs a head");
    return Head(child(0)->dataRef());
}

void Table::setHead(const Head& head) {
    precondition(childCount() >= 2, "A table needs a head and a body");
    // The current alignments are padded again against the new head, which may be wider.
    rebuild(*this, columnAlignments(), head.raw().markup, data().rawMarkup().child(1));
}

Table::Body Table::body() const {
    precondition(childCount() >= 2, "A table needs a head and a body");
    return Body(child(1)->dataRef());
}

void Table::setBody(const Body& body) {
    precondition(childCount() >= 1, "A table needs a head");
    // Only child 0 is read here, so the precondition asks for the head alone.
    rebuild(*this, columnAlignments(), data().rawMarkup().child(0), body.raw().markup);
}

int64_t Table::maxColumnCount() const { return std::max(head().childCount(), body().maxColumnCount()); }

bool Table::isEmpty() const { return head().childCount() == 0 && body().childCount() == 0; }

int64_t Table::Body::maxColumnCount() const { return largestChildCount(data().rawMarkup()); }

}  // namespace markdown
