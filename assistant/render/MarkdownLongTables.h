// The long tables of an answer, read a batch of body rows at a time. A parsed table holds a node for
// each row, each cell and each text in a cell (cmark-gfm's while it parses, the document's after):
// some hundreds of bytes for a row of a dozen. An answer shows a table as its plain text only, so the
// body rows of a long table are parsed a batch at a time under the table's header and delimiter rows,
// each batch's plain text kept and its tree dropped, and the answer is parsed without them: what a
// table costs stays near its text.
//
// Which lines are rows the parser tells: once a table has begun, a line goes on it unless it is blank
// or starts another block, whatever came before the table. The answer parsed without the rows shows
// that each such table is one of its top-level blocks; a table that is not (it stands in a list item
// or a code block, say) keeps its rows, and the answer is parsed again.
#pragma once

#include "Markdown/Base/Document.h"
#include "Markdown/Base/Markup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assistant::MarkdownLongTables {

/// Tables with fewer body rows are parsed with the rest of the answer.
inline constexpr int64_t kMinimumRows = 256;

/// An answer whose long tables keep, of their body rows, the last one only, and its document.
struct Reduction {
    struct Table {
        /// The table's position among the document's top-level blocks.
        int64_t block = 0;
        /// The plain text of the body rows left out, as the table of the whole answer reads them:
        /// each on a line, empty rows left out.
        std::string rowsText;
        /// The lines of the answer they took.
        int64_t linesLeftOut = 0;
    };

    std::string source;
    markdown::Document document;
    std::vector<Table> tables;
};

/// The answer without the body rows of its long tables but the last one of each, parsed; nothing
/// when it has no long table (or its tables could not be told apart from the rest).
std::optional<Reduction> reduce(std::string_view answer);

/// The plain text of the whole table that `block` of the reduced document stands for.
std::string tableText(const markdown::Markup& block, const Reduction::Table& table);

}  // namespace assistant::MarkdownLongTables
