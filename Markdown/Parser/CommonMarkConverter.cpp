/*
 * Builds the library's raw markup tree from cmark's iterator events. Each leaf is converted as
 * soon as it is entered and pushed onto a shared list of finished nodes; each container pushes a
 * frame recording where its children will begin on that list, and on its exit those trailing nodes
 * are turned into the container's children and replaced by the container itself. advance() watches
 * the same event stream for table headers, rows and table ends so that a table's body, which cmark
 * has no node for, can be given a range. A Converter is meant for one run() over a stream that
 * opens with the document's entry and ends with DONE.
 */
#include "Markdown/Parser/CommonMarkConverter.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/CMarkGFM.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace markdown::CommonMarkConverter {

namespace {

/// cmark's node type strings, as the converter knows them.
enum class CommonMarkNodeType {
    // Order matters: each enumerator's value is the index of its cmark type string in
    // `kTypeStrings`.
    document,
    blockQuote,
    list,
    item,
    codeBlock,
    htmlBlock,
    customBlock,
    paragraph,
    heading,
    thematicBreak,
    text,
    softBreak,
    lineBreak,
    code,
    htmlInline,
    customInline,
    emphasis,
    strong,
    link,
    image,
    attribute,
    none,
    unknown,
    strikethrough,
    table,
    tableHeader,
    tableRow,
    tableCell,
    taskList,
};

// Index i names enumerator i of CommonMarkNodeType; both hold 29 entries, and adding a type means
// adding it at the same position in both.
constexpr std::array<std::string_view, 29> kTypeStrings = {
    "document", "block_quote", "list",         "item",          "code_block", "html_block",  "custom_block",
    "paragraph", "heading",    "thematic_break", "text",        "softbreak",  "linebreak",   "code",
    "html_inline", "custom_inline", "emph",      "strong",        "link",       "image",       "attribute",
    "NONE",     "<unknown>",   "strikethrough", "table",         "table_header", "table_row", "table_cell",
    "tasklist",
};

[[noreturn]] void unknownType(std::string_view typeString) {
    fatalError("Unknown cmark node type '" + std::string(typeString) + "' encountered during conversion");
}

// A linear search for the type string; a null string is read as "NONE", which run() then rejects.
CommonMarkNodeType nodeTypeOf(cmark_node* node) {
    const char* typeString = cmark_node_get_type_string(node);
    const std::string_view type = typeString ? typeString : "NONE";
    for (std::size_t i = 0; i < kTypeStrings.size(); ++i) {
        if (kTypeStrings[i] == type) {
            return static_cast<CommonMarkNodeType>(i);
        }
    }
    // An unlisted type string stops the conversion.
    unknownType(type);
}

// Leaves are converted on entry; cmark's iterator gives leaf nodes an entry event but no exit, so
// opening a frame for one would never close it.
bool isLeaf(CommonMarkNodeType type) {
    switch (type) {
        case CommonMarkNodeType::codeBlock:
        case CommonMarkNodeType::htmlBlock:
        case CommonMarkNodeType::thematicBreak:
        case CommonMarkNodeType::text:
        case CommonMarkNodeType::softBreak:
        case CommonMarkNodeType::lineBreak:
        case CommonMarkNodeType::code:
        case CommonMarkNodeType::htmlInline: return true;
        // cmark reports a custom inline with ENTER and EXIT events: it is gathered like a container.
        default: return false;
    }
}

// A leaf without a literal is fatal; otherwise the literal is copied into a string.
std::string literalOf(cmark_node* node) {
    const char* literal = cmark_node_get_literal(node);
    if (!literal) {
        fatalError("Expected literal content for cmark node but got null pointer");
    }
    return literal;
}

/// A present text, absent when empty; a null pointer is a broken invariant.
std::optional<std::string> nonEmpty(const char* text, std::string_view what) {
    if (!text) {
        fatalError("cmark reported no " + std::string(what));
    }
    // An empty string gives absent: a link with destination "" gets no destination.
    if (*text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

/// A container being gathered: its node, what it converts to, its range, and where its children
/// begin on the converter's shared stack of finished nodes.
struct Frame {
    // Compared with the node of each exit event to check the stream exits the node it last
    // entered.
    cmark_node* node;
    CommonMarkNodeType type;
    std::optional<SourceRange> range;
    // The size of `finished_` when the container was entered; everything after it on exit is the
    // container's children.
    std::size_t firstChild;
};

class Converter {
public:
    Converter(cmark_iter* iterator, const std::optional<SourceURL>& source, ParseOptions options)
        : iterator_(iterator), source_(source), options_(options) {}

    RawMarkupRef run() {
        // The first event must be the document's entry, which gets the bottom frame.
        advance();
        precondition(event_ == CMARK_EVENT_ENTER && node_ && nodeTypeOf(node_) == CommonMarkNodeType::document,
                     "cmark's event stream must open with the document");
        std::vector<Frame> frames;
        frames.push_back(Frame{node_, CommonMarkNodeType::document, rangeOf(node_), 0});
        while (!frames.empty()) {
            advance();
            if (event_ == CMARK_EVENT_ENTER) {
                const CommonMarkNodeType type = nodeTypeOf(node_);
                // Neither "NONE" nor "<unknown>" has a conversion, so either one is fatal.
                if (type == CommonMarkNodeType::none || type == CommonMarkNodeType::unknown) {
                    unknownType(kTypeStrings[static_cast<std::size_t>(type)]);
                }
                if (isLeaf(type)) {
                    finished_.push_back(convertLeaf(type));
                } else {
                    // A container's range is taken on entry, while `node_` still names it.
                    frames.push_back(Frame{node_, type, rangeOf(node_), finished_.size()});
                }
                continue;
            }
            precondition(event_ == CMARK_EVENT_EXIT && node_ == frames.back().node,
                         "cmark's event stream left a node it had not entered");
            // Copied out before the pop destroys the frame.
            const Frame frame = std::move(frames.back());
            frames.pop_back();
            RawMarkupRef raw = convertContainer(
                frame, std::span<RawMarkupRef>(finished_.data() + frame.firstChild, finished_.size() - frame.firstChild));
            // The children's slots are dropped and the container takes their place, so `finished_`
            // keeps only nodes whose parent is still open.
            finished_.resize(frame.firstChild);
            finished_.push_back(std::move(raw));
        }
        // Once the document frame closes, the document is the last finished node.
        RawMarkupRef document = std::move(finished_.back());
        if (document->kind() != MarkupKind::document) {
            fatalError("cmark top-level conversion didn't produce a RawMarkup.document");
        }
        // Nothing may follow the document's exit.
        advance();
        precondition(event_ == CMARK_EVENT_DONE, "cmark's event stream must end after the document");
        return document;
    }

private:
    /// Moves to the next event and keeps the table bookkeeping: whether the current table's header
    /// row has been left, and the range of its body from the first body row to the table's end.
    void advance() {
        // A reset asked for by convertTable takes effect here, on the event after the table's
        // exit, because convertTable reads this state after advance() has already handled that
        // exit.
        if (clearTableState_) {
            headerSeen_ = false;
            pendingBody_ = false;
            pendingBodyRange_.reset();
            clearTableState_ = false;
        }
        event_ = cmark_iter_next(iterator_);
        node_ = cmark_iter_get_node(iterator_);
        // Done and other events carry no table bookkeeping.
        if (!node_ || (event_ != CMARK_EVENT_ENTER && event_ != CMARK_EVENT_EXIT)) {
            return;
        }
        const char* type = cmark_node_get_type_string(node_);
        if (!type) {
            return;
        }
        if (event_ == CMARK_EVENT_EXIT && std::strcmp(type, "table_header") == 0) {
            // Leaving the header means the next row entered is the first body row.
            headerSeen_ = true;
        } else if (event_ == CMARK_EVENT_ENTER && std::strcmp(type, "table_row") == 0 && headerSeen_ &&
                   !pendingBody_) {
            // Only the first body row sets the start; later rows leave it alone.
            pendingBody_ = true;
            pendingBodyRange_ = rangeOf(node_);
        } else if (event_ == CMARK_EVENT_EXIT && std::strcmp(type, "table") == 0 && pendingBody_ &&
                   pendingBodyRange_) {
            const std::optional<SourceRange> table = rangeOf(node_);
            if (table) {
                // A body that would end before it starts gets no range.
                if (table->end() < pendingBodyRange_->start()) {
                    pendingBodyRange_.reset();
                } else {
                    pendingBodyRange_ = SourceRange(pendingBodyRange_->start(), table->end());
                }
            }
        }
    }

    /// cmark's inclusive positions as a half-open range, widened over a code span's backticks.
    std::optional<SourceRange> rangeOf(cmark_node* node) const {
        const int startLine = cmark_node_get_start_line(node);
        const int startColumn = cmark_node_get_start_column(node);
        const int endLine = cmark_node_get_end_line(node);
        const int endColumn = cmark_node_get_end_column(node);
        // cmark reports unknown positions as values below 1, which give no range; an end column of
        // 0 is still accepted.
        if (startLine < 1 || startColumn < 1 || endLine < 1 || endColumn < 0) {
            return std::nullopt;
        }
        // Zero for nodes other than code spans, so their ranges are only made half-open.
        const int64_t backticks = cmark_node_get_backtick_count(node);
        SourceLocation lower(startLine, startColumn - backticks, source_);
        // The end column is inclusive, so 1 is added. A code span with one backtick whose content
        // spans columns 5 to 6 gets the range 4 to 8.
        SourceLocation upper(endLine, int64_t{endColumn} + 1 + backticks, source_);
        if (upper < lower) {
            return std::nullopt;
        }
        return SourceRange(std::move(lower), std::move(upper));
    }

    using Children = std::span<RawMarkupRef>;

    // run() drops the children's slots on `finished_` right after this call.
    RawMarkupRef make(RawMarkupData data, const std::optional<SourceRange>& range, Children children = {}) {
        return RawMarkup::createMoving(std::move(data), range, children);
    }

    RawMarkupRef convertLeaf(CommonMarkNodeType type) {
        const std::optional<SourceRange> range = rangeOf(node_);
        switch (type) {
            case CommonMarkNodeType::codeBlock: {
                std::string code = literalOf(node_);
                return make(RawMarkupData::CodeBlock{std::move(code), nonEmpty(cmark_node_get_fence_info(node_),
                                                                              "fence info")},
                            range);
            }
            case CommonMarkNodeType::htmlBlock: return make(RawMarkupData::HTMLBlock{literalOf(node_)}, range);
            case CommonMarkNodeType::thematicBreak:
                return make(RawMarkupData::withoutPayload(MarkupKind::thematicBreak), range);
            case CommonMarkNodeType::text: return make(RawMarkupData::Text{literalOf(node_)}, range);
            case CommonMarkNodeType::softBreak: return make(RawMarkupData::withoutPayload(MarkupKind::softBreak), range);
            case CommonMarkNodeType::lineBreak: return make(RawMarkupData::withoutPayload(MarkupKind::lineBreak), range);
            case CommonMarkNodeType::code:
                // With symbol links parsed, a code span opened by two or more backticks becomes a
                // symbol link; ``foo`` gives one, `foo` stays inline code.
                if (options_.contains(ParseOptions::parseSymbolLinks) && cmark_node_get_backtick_count(node_) >= 2) {
                    return make(RawMarkupData::SymbolLink{literalOf(node_)}, range);
                }
                return make(RawMarkupData::InlineCode{literalOf(node_)}, range);
            case CommonMarkNodeType::htmlInline: return make(RawMarkupData::InlineHTML{literalOf(node_)}, range);
            // isLeaf() and this switch must agree; a leaf type missing here is fatal.
            default: fatalError("cmark reported a container as a leaf");
        }
    }

    RawMarkupRef convertContainer(const Frame& frame, Children children) {
        cmark_node* node = frame.node;
        const auto& range = frame.range;
        switch (frame.type) {
            case CommonMarkNodeType::document: return make(RawMarkupData::withoutPayload(MarkupKind::document), range, children);
            case CommonMarkNodeType::blockQuote: return make(RawMarkupData::withoutPayload(MarkupKind::blockQuote), range, children);
            case CommonMarkNodeType::list: return convertList(node, range, children);
            case CommonMarkNodeType::item:
                // A plain list item has no checkbox.
                return make(RawMarkupData::ListItem{std::nullopt}, range, children);
            case CommonMarkNodeType::taskList:
                // A task list item is checked or unchecked by cmark's flag.
                return make(RawMarkupData::ListItem{cmark_gfm_extensions_get_tasklist_item_checked(node)
                                                        ? Checkbox::checked
                                                        : Checkbox::unchecked},
                            range, children);
            case CommonMarkNodeType::customBlock: return make(RawMarkupData::withoutPayload(MarkupKind::customBlock), range, children);
            case CommonMarkNodeType::paragraph: return make(RawMarkupData::withoutPayload(MarkupKind::paragraph), range, children);
            case CommonMarkNodeType::heading:
                return make(RawMarkupData::Heading{cmark_node_get_heading_level(node)}, range, children);
            case CommonMarkNodeType::customInline: {
                const char* literal = cmark_node_get_literal(node);
                // A custom inline without a literal gets an empty one.
                return make(RawMarkupData::CustomInline{literal ? literal : ""}, range, children);
            }
            case CommonMarkNodeType::emphasis: return make(RawMarkupData::withoutPayload(MarkupKind::emphasis), range, children);
            case CommonMarkNodeType::strong: return make(RawMarkupData::withoutPayload(MarkupKind::strong), range, children);
            case CommonMarkNodeType::link:
                // A null destination or title is fatal, while an empty one is absent.
                return make(RawMarkupData::Link{nonEmpty(cmark_node_get_url(node), "link destination"),
                                                nonEmpty(cmark_node_get_title(node), "link title")},
                            range, children);
            case CommonMarkNodeType::image:
                return make(RawMarkupData::Image{nonEmpty(cmark_node_get_url(node), "image source"),
                                                 nonEmpty(cmark_node_get_title(node), "image title")},
                            range, children);
            case CommonMarkNodeType::attribute: {
                const char* attributes = cmark_node_get_attributes(node);
                // An attribute span must carry attribute text.
                precondition(attributes != nullptr, "cmark reported an attribute span without attributes");
                return make(RawMarkupData::InlineAttributes{attributes}, range, children);
            }
            case CommonMarkNodeType::strikethrough: return make(RawMarkupData::withoutPayload(MarkupKind::strikethrough), range, children);
            case CommonMarkNodeType::table: return convertTable(node, range, children);
            case CommonMarkNodeType::tableHeader:
                return makeRowOfCells(MarkupKind::tableHead, range, children);
            case CommonMarkNodeType::tableRow: return makeRowOfCells(MarkupKind::tableRow, range, children);
            case CommonMarkNodeType::tableCell:
                // The cell keeps the column and row spans cmark reports for it.
                return make(RawMarkupData::TableCell{cmark_gfm_extensions_get_table_cell_colspan(node),
                                                     cmark_gfm_extensions_get_table_cell_rowspan(node)},
                            range, children);
            // Reached for leaf types, whose nodes never open a frame.
            default: fatalError("cmark reported a leaf as a container");
        }
    }

    RawMarkupRef convertList(cmark_node* node, const std::optional<SourceRange>& range, Children items) {
        // Every child of a list must already be a list item.
        for (const RawMarkupRef& item : items) {
            if (item->kind() != MarkupKind::listItem) {
                fatalError("Converted cmark list had a node other than RawMarkup.listItem");
            }
        }
        switch (cmark_node_get_list_type(node)) {
            case CMARK_BULLET_LIST:
                return make(RawMarkupData::withoutPayload(MarkupKind::unorderedList), range, items);
            case CMARK_ORDERED_LIST: {
                const int start = cmark_node_get_list_start(node);
                // The start is checked before the cast, so a negative start never wraps into a
                // huge unsigned value.
                precondition(start >= 0, "cmark reported a negative list start");
                return make(RawMarkupData::OrderedList{static_cast<uint64_t>(start)}, range, items);
            }
            default: fatalError("cmark reported a list node but said its list type is CMARK_NO_LIST?");
        }
    }

    RawMarkupRef makeRowOfCells(MarkupKind kind, const std::optional<SourceRange>& range, Children cells) {
        for (const RawMarkupRef& cell : cells) {
            precondition(cell->kind() == MarkupKind::tableCell, "cmark reported a table row holding a non-cell");
        }
        return make(RawMarkupData::withoutPayload(kind), range, cells);
    }

    RawMarkupRef convertTable(cmark_node* node, const std::optional<SourceRange>& range, Children children) {
        // One alignment byte per column, read from cmark's table record.
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
        const uint8_t* alignmentBytes = cmark_gfm_extensions_get_table_alignments(node);
        precondition(alignmentBytes != nullptr || columns == 0, "cmark reported a table without alignments");
        std::vector<std::optional<TableColumnAlignment>> alignments;
        for (uint16_t column = 0; column < columns; ++column) {
            switch (alignmentBytes[column]) {
                case 'l': alignments.emplace_back(TableColumnAlignment::left); break;
                case 'r': alignments.emplace_back(TableColumnAlignment::right); break;
                case 'c': alignments.emplace_back(TableColumnAlignment::center); break;
                // A zero byte is a column without alignment.
                case 0: alignments.emplace_back(std::nullopt); break;
                default: {
                    char hex[8];
                    // The hex form of the unexpected byte goes into the fatal message beside the
                    // character itself.
                    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(alignmentBytes[column]));
                    fatalError(std::string("Unexpected table column character for cmark table: ") +
                               static_cast<char>(alignmentBytes[column]) + " (0x" + hex + ")");
                }
            }
        }

        RawMarkupRef head;
        auto rows = children.begin();
        // A table without a header row still gets an empty head, with no range.
        if (rows != children.end() && (*rows)->kind() == MarkupKind::tableHead) {
            head = std::move(*rows);
            ++rows;
        } else {
            head = make(RawMarkupData::withoutPayload(MarkupKind::tableHead), std::nullopt);
        }
        std::vector<RawMarkupRef> bodyRows;
        // The widest row, head included, sets how many alignments the table must have.
        std::size_t widest = static_cast<std::size_t>(head->childCount());
        for (; rows != children.end(); ++rows) {
            precondition((*rows)->kind() == MarkupKind::tableRow, "cmark reported a table body holding a non-row");
            widest = std::max(widest, static_cast<std::size_t>((*rows)->childCount()));
            bodyRows.push_back(std::move(*rows));
        }
        // Body rows exist exactly when advance() saw a row after the header; any other combination
        // is fatal.
        precondition(bodyRows.empty() != pendingBody_, "cmark's table body and its rows disagree");
        // An empty body has no range, even if one was recorded.
        const std::optional<SourceRange> bodyRange = bodyRows.empty() ? std::nullopt : pendingBodyRange_;
        RawMarkupRef body = make(RawMarkupData::withoutPayload(MarkupKind::tableBody), bodyRange, bodyRows);
        // The next advance() clears the table bookkeeping so the next table starts fresh.
        clearTableState_ = true;

        if (alignments.size() < widest) {
            // Added columns get no alignment: two columns aligned left and right with a body row
            // of three cells give left, right and none.
            alignments.resize(widest);
        }
        RawMarkupRef parts[] = {std::move(head), std::move(body)};
        // A table always holds exactly two children: its head and then its body.
        return make(RawMarkupData::Table{std::move(alignments)}, range, parts);
    }

    cmark_iter* iterator_;
    // A reference to the caller's source, so a Converter must not outlive the source passed to it;
    // convert() keeps it a temporary.
    const std::optional<SourceURL>& source_;
    ParseOptions options_;
    cmark_event_type event_ = CMARK_EVENT_NONE;
    cmark_node* node_ = nullptr;
    /// Converted nodes whose parent is still open, in document order.
    std::vector<RawMarkupRef> finished_;
    // Set once the current table's header row has been left.
    bool headerSeen_ = false;
    // Set at the first body row; convertTable checks it against the rows it receives.
    bool pendingBody_ = false;
    // The body's range, from its first row's start to the table's end once the table is left.
    std::optional<SourceRange> pendingBodyRange_;
    // Asks the next advance() to reset the three fields above.
    bool clearTableState_ = false;
};

}  // namespace

// The whole event stream is read by one run() of a temporary Converter.
RawMarkupRef convert(cmark_iter* iterator, const std::optional<SourceURL>& source, ParseOptions options) {
    return Converter(iterator, source, options).run();
}

}  // namespace markdown::CommonMarkConverter
