// The Debian cmark-gfm package has no attribute spans, backtick counts or cell spans, so every node
// reads as one that no such syntax filled.
#include "Markdown/Parser/CMarkNodeAdditions.h"

#include <cmark-gfm.h>

#include <cstring>

namespace markdown::cmark_additions {

const char* attributes(cmark_node*) { return nullptr; }

int32_t backtickCount(cmark_node*) { return 0; }

namespace {

bool isTableCell(cmark_node* node) {
    const char* type = node ? cmark_node_get_type_string(node) : nullptr;
    return type && std::strcmp(type, "table_cell") == 0;
}

}  // namespace

uint32_t tableCellColspan(cmark_node* node) { return isTableCell(node) ? 1u : 0xFFFFFFFFu; }

uint32_t tableCellRowspan(cmark_node* node) { return isTableCell(node) ? 1u : 0xFFFFFFFFu; }

}  // namespace markdown::cmark_additions
