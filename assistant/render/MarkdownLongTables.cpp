#include "assistant/render/MarkdownLongTables.h"

#include "assistant/render/MarkdownPlainTextRenderer.h"

#include <algorithm>
#include <utility>

namespace assistant::MarkdownLongTables {

namespace {

using markdown::Markup;
using markdown::MarkupKind;

/// A batch of rows is at most this many lines, and (but for a single line) this many bytes.
constexpr std::size_t kBatchRows = 1024;
constexpr std::size_t kBatchBytes = 64 * 1024;
/// Times the answer is parsed without the rows of its long tables, each time leaving out only those
/// of tables the time before did not show to be elsewhere than at the top level; then once more
/// without the rows of the tables that stood for sure.
constexpr int kAttempts = 4;

/// One line of the answer: where it starts, where its text ends, and where the next line starts (past
/// a line feed, a carriage return, or both).
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;

    std::string_view in(std::string_view text) const { return text.substr(start, end - start); }
    /// The line with its line ending.
    std::string_view whole(std::string_view text) const { return text.substr(start, next - start); }
};

Line lineAt(std::string_view text, std::size_t start) {
    // A search for a line feed, then one for a carriage return before it: each reads many bytes at
    // a time, where a search for either of the two looks at one byte at a time.
    const std::size_t feed = std::min(text.find('\n', start), text.size());
    const std::size_t carriageReturn = text.substr(start, feed - start).find('\r');
    const std::size_t end = carriageReturn == std::string_view::npos ? feed : start + carriageReturn;
    std::size_t next = end;
    if (next < text.size()) {
        next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    }
    return {start, end, next};
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

/// The cells a line makes as a table row: split at pipes that no backslash escapes, a pipe at either
/// end opening or closing the row.
std::size_t cellCount(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    if (first == std::string_view::npos) {
        return 0;
    }
    line = line.substr(first, last - first + 1);
    std::size_t pipes = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '|') {
            ++pipes;
        }
    }
    const bool opens = line.front() == '|';
    const bool closes = line.size() > 1 && line.back() == '|' && line[line.size() - 2] != '\\';
    return pipes + 1 - (opens ? 1 : 0) - (closes ? 1 : 0);
}

/// A line that may be a table's delimiter row under `header`: pipes, colons, hyphens and white space,
/// with a pipe and a hyphen, and as many cells as the header. The parser has the last word.
bool mayBeDelimiterRow(std::string_view line, std::string_view header) {
    return line.find_first_not_of(" \t|:-") == std::string_view::npos && line.find('|') != std::string_view::npos &&
           line.find('-') != std::string_view::npos && cellCount(line) == cellCount(header);
}

/// The rows of a table, each a line, and their plain texts: the last row's text apart, as the
/// reduced answer keeps that row.
class RowTexts {
public:
    void add(std::string text) {
        if (count_ > 0 && !last_.empty()) {
            if (!joined_.empty()) {
                joined_ += '\n';
            }
            joined_ += last_;
        }
        last_ = std::move(text);
        ++count_;
    }

    int64_t count() const { return count_; }
    /// The texts of the rows but the last, each on a line, the empty ones left out.
    std::string takeAllButLast() { return std::move(joined_); }

private:
    std::string joined_;
    std::string last_;
    int64_t count_ = 0;
};

/// The table among the top-level blocks of `document` whose header row is on line `headerLine`.
std::optional<Markup> tableAt(const markdown::Document& document, int64_t headerLine, int64_t* index = nullptr) {
    int64_t position = 0;
    for (const Markup& block : document.children()) {
        if (block.kind() == MarkupKind::table) {
            const std::optional<Markup> head = block.child(0);
            const auto range = head ? head->range() : std::nullopt;
            if (range && range->start().line == headerLine) {
                if (index) {
                    *index = position;
                }
                return block;
            }
        }
        ++position;
    }
    return std::nullopt;
}

/// The body rows of a table, if it has any.
std::optional<Markup> bodyOf(const Markup& table) {
    std::optional<Markup> body = table.child(1);
    return body && body->kind() == MarkupKind::tableBody ? body : std::nullopt;
}

/// Whether row `index` of a table's body stands on line `line`.
bool rowOnLine(const Markup& body, int64_t index, int64_t line) {
    const std::optional<Markup> row = body.child(index);
    const auto range = row ? row->range() : std::nullopt;
    return range && range->start().line == line;
}

/// A long table of the answer, as the lines of its rows tell: the rows but the last are left out.
struct LongTable {
    /// The line index of the delimiter row, counted from 0.
    int64_t delimiterIndex = 0;
    /// Where the rows left out start and end (where the last row starts).
    std::size_t leftOutStart = 0;
    std::size_t leftOutEnd = 0;
    int64_t leftOutRows = 0;
    /// Their plain texts, read without the rest of the answer.
    std::string rowsText;
    /// Whether the rows, as lines of another block, might end it or one around it: a line that ends
    /// an HTML block holds a '>', and one that ends a list item is indented less than its content.
    bool mayEndBlocks = false;
};

/// Reads the body rows that follow `delimiter` a batch at a time, each batch under the header and
/// delimiter rows: their count and plain texts, and where the line after them starts. Nothing when
/// the two rows and the next make no table.
std::optional<std::pair<RowTexts, std::size_t>> readRows(std::string_view answer, const Line& header,
                                                         const Line& delimiter) {
    const std::string heading = std::string(header.whole(answer)) + std::string(delimiter.whole(answer));
    RowTexts rows;
    std::size_t position = delimiter.next;
    // The first batch is one row: a line that looked like a delimiter row but makes no table costs
    // no more than that.
    std::size_t batchRows = 1;
    while (position < answer.size()) {
        std::size_t end = position;
        std::size_t lines = 0;
        while (end < answer.size() && lines < batchRows && (lines == 0 || end - position < kBatchBytes)) {
            end = lineAt(answer, end).next;
            ++lines;
        }
        batchRows = kBatchRows;
        const markdown::Document batch =
            markdown::Document::parsing(heading + std::string(answer.substr(position, end - position)));
        const std::optional<Markup> table = tableAt(batch, 1);
        if (!table) {
            return std::nullopt;
        }
        const std::optional<Markup> body = bodyOf(*table);
        const int64_t count = body ? body->childCount() : 0;
        for (int64_t i = 0; i < count; ++i) {
            // Row i stands on the batch's line i, after the two of the heading.
            if (!rowOnLine(*body, i, 3 + i)) {
                return std::nullopt;
            }
            rows.add(MarkdownPlainTextRenderer::text(*body->child(i)));
            position = lineAt(answer, position).next;
        }
        if (static_cast<std::size_t>(count) < lines) {
            break;  // the table ends here
        }
    }
    return std::pair(std::move(rows), position);
}

/// The tables of the answer with at least kMinimumRows body rows, as far as the lines of each tell
/// (whether one stands at the top level only the whole answer tells).
std::vector<LongTable> longTables(std::string_view answer) {
    std::vector<LongTable> tables;
    std::optional<Line> previous;
    int64_t index = 0;
    // The line index of the first blank line at or after the current line (or of the end).
    int64_t blankIndex = -1;
    for (std::size_t position = 0; position < answer.size();) {
        const Line line = lineAt(answer, position);
        if (blankIndex < index) {
            blankIndex = index;
            for (Line scan = line; scan.start < answer.size() && !isBlank(scan.in(answer));
                 scan = lineAt(answer, scan.next)) {
                ++blankIndex;
            }
        }
        if (previous && blankIndex - index > kMinimumRows && mayBeDelimiterRow(line.in(answer), previous->in(answer))) {
            if (auto read = readRows(answer, *previous, line)) {
                auto& [rows, after] = *read;
                if (rows.count() >= kMinimumRows) {
                    LongTable table;
                    table.delimiterIndex = index;
                    table.leftOutStart = line.next;
                    table.leftOutRows = rows.count() - 1;
                    table.rowsText = rows.takeAllButLast();
                    std::size_t last = line.next;
                    for (int64_t row = 0; row < table.leftOutRows; ++row) {
                        last = lineAt(answer, last).next;
                    }
                    table.leftOutEnd = last;
                    const auto indented = [](std::string_view text) {
                        return text.front() == ' ' || text.front() == '\t';
                    };
                    table.mayEndBlocks = indented(line.in(answer));
                    for (std::size_t row = table.leftOutStart; row < last && !table.mayEndBlocks;
                         row = lineAt(answer, row).next) {
                        const std::string_view text = lineAt(answer, row).in(answer);
                        table.mayEndBlocks = text.find('>') != std::string_view::npos || indented(text);
                    }
                    tables.push_back(std::move(table));
                    previous = lineAt(answer, last);
                    index += rows.count() + 1;
                    position = after;
                    continue;
                }
            }
        }
        previous = line;
        position = line.next;
        ++index;
    }
    return tables;
}

/// The answer without the rows `tables` leave out; for each table, the line of its delimiter row
/// (counted from 1) and where its last row starts in the result.
std::string withoutRows(std::string_view answer, const std::vector<LongTable>& tables,
                        std::vector<std::pair<int64_t, std::size_t>>& places) {
    std::string reduced;
    std::size_t copied = 0;
    int64_t leftOutLines = 0;
    for (const LongTable& table : tables) {
        reduced += answer.substr(copied, table.leftOutStart - copied);
        places.emplace_back(table.delimiterIndex + 1 - leftOutLines, reduced.size());
        copied = table.leftOutEnd;
        leftOutLines += table.leftOutRows;
    }
    reduced += answer.substr(copied);
    return reduced;
}

/// The plain texts of a long table's rows left out, each batch of them parsed where it stands in the
/// reduced answer, so that brackets that refer to definitions elsewhere read as in the whole answer.
std::optional<std::string> rowsTextInPlace(std::string_view answer, const std::string& reduced, const LongTable& table,
                                           int64_t delimiterLine, std::size_t lastRowAt) {
    // A batch costs a parse of the reduced answer too: batches as long as a quarter of it keep the
    // whole within five parses of the answer.
    const std::size_t batchBytes = std::max(kBatchBytes, reduced.size() / 4);
    std::string text;
    for (std::size_t position = table.leftOutStart; position < table.leftOutEnd;) {
        std::size_t end = position;
        int64_t lines = 0;
        while (end < table.leftOutEnd && (lines == 0 || end - position < batchBytes)) {
            end = lineAt(answer, end).next;
            ++lines;
        }
        std::string withBatch = reduced.substr(0, lastRowAt);
        withBatch += answer.substr(position, end - position);
        withBatch += std::string_view(reduced).substr(lastRowAt);
        const markdown::Document document = markdown::Document::parsing(withBatch);
        const std::optional<Markup> found = tableAt(document, delimiterLine - 1);
        const std::optional<Markup> body = found ? bodyOf(*found) : std::nullopt;
        if (!body || body->childCount() != lines + 1) {
            return std::nullopt;
        }
        for (int64_t i = 0; i < lines; ++i) {
            if (!rowOnLine(*body, i, delimiterLine + 1 + i)) {
                return std::nullopt;
            }
            const std::string row = MarkdownPlainTextRenderer::text(*body->child(i));
            if (!row.empty()) {
                if (!text.empty()) {
                    text += '\n';
                }
                text += row;
            }
        }
        position = end;
    }
    return text;
}

}  // namespace

std::optional<Reduction> reduce(std::string_view answer) {
    // A table's delimiter row has a pipe: an answer without one has no table to read.
    if (answer.find('|') == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<LongTable> tables = longTables(answer);
    // Link and attribute definitions anywhere in the answer change what a cell's brackets read as:
    // where the answer may hold one, each batch is read again in its place in the reduced answer.
    const bool mayDefine = answer.find("]:") != std::string_view::npos;
    for (int attempt = 0; !tables.empty(); ++attempt) {
        std::vector<std::pair<int64_t, std::size_t>> places;
        Reduction reduction{withoutRows(answer, tables, places), {}, {}};
        reduction.document = markdown::Document::parsing(reduction.source);
        // Each table must be a top-level block of the reduced answer with its last row after its
        // delimiter row. One that is not keeps its rows next time. If the rows it left out may have
        // ended a block of the whole answer (an HTML comment, a list item), what follows them reads
        // otherwise without them: the tables after it are tried again next time.
        std::vector<LongTable> next;
        std::optional<std::size_t> firstFailure;
        bool doubtful = false;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const auto [delimiterLine, lastRowAt] = places[i];
            int64_t block = 0;
            const std::optional<Markup> table = tableAt(reduction.document, delimiterLine - 1, &block);
            const std::optional<Markup> body = table ? bodyOf(*table) : std::nullopt;
            const bool placed = body && body->childCount() == 1 && rowOnLine(*body, 0, delimiterLine + 1);
            std::optional<std::string> rowsText;
            if (placed && !firstFailure && mayDefine) {
                rowsText = rowsTextInPlace(answer, reduction.source, tables[i], delimiterLine, lastRowAt);
            } else if (placed) {
                rowsText = tables[i].rowsText;
            }
            if (rowsText || doubtful) {
                if (!firstFailure) {
                    reduction.tables.push_back({block, std::move(*rowsText), tables[i].leftOutRows});
                }
                next.push_back(std::move(tables[i]));
            } else if (!firstFailure) {
                firstFailure = i;
                doubtful = tables[i].mayEndBlocks;
            }
        }
        if (!firstFailure) {
            return reduction;
        }
        tables = std::move(next);
        if (attempt + 1 == kAttempts) {
            // Only the tables before the first that failed stand for sure.
            tables.resize(*firstFailure);
        }
    }
    return std::nullopt;
}

std::string tableText(const Markup& block, const Reduction::Table& table) {
    // The reduced table's head and its one body row, with the rows left out before that row.
    const std::string head = MarkdownPlainTextRenderer::text(*block.child(0));
    const std::string last = MarkdownPlainTextRenderer::text(*block.child(1)->child(0));
    std::string body = table.rowsText;
    if (!last.empty()) {
        body += body.empty() ? "" : "\n";
        body += last;
    }
    std::string text = head;
    if (!body.empty()) {
        text += text.empty() ? "" : "\n";
        text += body;
    }
    return text;
}

}  // namespace assistant::MarkdownLongTables
