// Data the converter reads from cmark nodes beyond what the stock library keeps: the attribute text
// of an attribute span, the backtick count of a code span and the spans of a table cell.
#pragma once

#include <cstdint>

struct cmark_node;

namespace markdown::cmark_additions {

/// The node's attribute text, or null for a node that is not an attribute span.
const char* attributes(cmark_node* node);
/// The length of the backtick run that opens a code span; 0 for every other node.
int32_t backtickCount(cmark_node* node);
/// A table cell's column and row spans: 1 for a cell without a span record, 0xFFFFFFFF for a node
/// that is no table cell.
uint32_t tableCellColspan(cmark_node* node);
uint32_t tableCellRowspan(cmark_node* node);

}  // namespace markdown::cmark_additions
