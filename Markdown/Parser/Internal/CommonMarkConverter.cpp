#include "Markdown/Parser/Internal/CommonMarkConverter.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/Internal/CMarkGFM.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace markdown::CommonMarkConverter {

namespace {

/// cmark's node type strings, as the converter knows them.
enum class CommonMarkNodeType {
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

constexpr std::array<std::string_view, 29> kTypeStrings = {
    "document",     "block_quote",  "list",        "item",           "code_block", "html_block",
    "custom_block", "paragraph",    "heading",     "thematic_break", "text",       "softbreak",
    "linebreak",    "code",         "html_inline", "custom_inline",  "emph",       "strong",
    "link",         "image",        "attribute",   "NONE",           "<unknown>",  "strikethrough",
    "table",        "table_header", "table_row",   "table_cell",     "tasklist",
};

[[noreturn]] void unknownType(std::string_view typeString) {
    fatalError("Unknown cmark node type '" + std::string(typeString) + "' encountered during conversion");
}

/// The converter's type of a node, told by cmark's node type number (the extensions' types are
/// numbers they register at run time).
CommonMarkNodeType nodeTypeOf(cmark_node* node, const cmark_syntax_extension* tasklist) {
    const cmark_node_type type = cmark_node_get_type(node);
    // An int: the attribute span is a type of our own patch, outside the enumeration.
    switch (static_cast<int>(type)) {
        case CMARK_NODE_DOCUMENT: return CommonMarkNodeType::document;
        case CMARK_NODE_BLOCK_QUOTE: return CommonMarkNodeType::blockQuote;
        case CMARK_NODE_LIST: return CommonMarkNodeType::list;
        case CMARK_NODE_ITEM:
            return cmark_node_get_syntax_extension(node) == tasklist && tasklist ? CommonMarkNodeType::taskList
                                                                                 : CommonMarkNodeType::item;
        case CMARK_NODE_CODE_BLOCK: return CommonMarkNodeType::codeBlock;
        case CMARK_NODE_HTML_BLOCK: return CommonMarkNodeType::htmlBlock;
        case CMARK_NODE_CUSTOM_BLOCK: return CommonMarkNodeType::customBlock;
        case CMARK_NODE_PARAGRAPH: return CommonMarkNodeType::paragraph;
        case CMARK_NODE_HEADING: return CommonMarkNodeType::heading;
        case CMARK_NODE_THEMATIC_BREAK: return CommonMarkNodeType::thematicBreak;
        case CMARK_NODE_TEXT: return CommonMarkNodeType::text;
        case CMARK_NODE_SOFTBREAK: return CommonMarkNodeType::softBreak;
        case CMARK_NODE_LINEBREAK: return CommonMarkNodeType::lineBreak;
        case CMARK_NODE_CODE: return CommonMarkNodeType::code;
        case CMARK_NODE_HTML_INLINE: return CommonMarkNodeType::htmlInline;
        case CMARK_NODE_CUSTOM_INLINE: return CommonMarkNodeType::customInline;
        case CMARK_NODE_EMPH: return CommonMarkNodeType::emphasis;
        case CMARK_NODE_STRONG: return CommonMarkNodeType::strong;
        case CMARK_NODE_LINK: return CommonMarkNodeType::link;
        case CMARK_NODE_IMAGE: return CommonMarkNodeType::image;
        case CMARK_NODE_ATTRIBUTE: return CommonMarkNodeType::attribute;
        case CMARK_NODE_NONE: return CommonMarkNodeType::none;
        default: break;
    }
    if (type == CMARK_NODE_TABLE) return CommonMarkNodeType::table;
    if (type == CMARK_NODE_TABLE_ROW) {
        // The header row is a table row that the table extension flags as such.
        const char* typeString = cmark_node_get_type_string(node);
        return typeString && std::strcmp(typeString, "table_header") == 0 ? CommonMarkNodeType::tableHeader
                                                                          : CommonMarkNodeType::tableRow;
    }
    if (type == CMARK_NODE_TABLE_CELL) return CommonMarkNodeType::tableCell;
    if (type == CMARK_NODE_STRIKETHROUGH) return CommonMarkNodeType::strikethrough;
    const char* typeString = cmark_node_get_type_string(node);
    unknownType(typeString ? typeString : "NONE");
}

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

/// The node's literal, read in place.
std::string_view literalOf(cmark_node* node) {
    int length = 0;
    const unsigned char* bytes = cmark_node_get_literal_bytes(node, &length);
    if (!bytes) {
        fatalError("Expected literal content for cmark node but got null pointer");
    }
    return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

/// A present text, absent when empty; a null pointer is a broken invariant.
std::optional<std::string_view> nonEmpty(const char* text, std::string_view what) {
    if (!text) {
        fatalError("cmark reported no " + std::string(what));
    }
    if (*text == '\0') {
        return std::nullopt;
    }
    return std::string_view(text);
}

using CompactRange = RawMarkup::CompactRange;

/// A container being gathered: its node, what it converts to, its range, and where its children
/// begin on the converter's shared stack of finished nodes.
struct Frame {
    cmark_node* node;
    CommonMarkNodeType type;
    std::optional<CompactRange> range;
    std::size_t firstChild;
};

class Converter {
public:
    Converter(RawMarkupArena& arena, ParseOptions options)
        : arena_(arena), options_(options), tasklist_(cmark_find_syntax_extension("tasklist")) {}

    /// Makes the document's range run from its start to the furthest end of its blocks, instead of
    /// cmark's range of the whole input.
    void giveTheDocumentTheRangeOfItsBlocks() { rangeOverBlocks_ = true; }

    /// Makes this converter take the inlines of `parser`'s next finish as they are parsed.
    void takeInlinesOf(cmark_parser* parser) { cmark_parser_set_inline_sink(parser, &Converter::takeInlines, this); }

    RawMarkup* run(cmark_iter* iterator) {
        iterator_ = iterator;
        advance();
        precondition(event_ == CMARK_EVENT_ENTER && node_ && typeOf(node_) == CommonMarkNodeType::document,
                     "cmark's event stream must open with the document");
        std::vector<Frame> frames;
        frames.push_back(Frame{node_, CommonMarkNodeType::document, rangeOf(node_), 0});
        while (!frames.empty()) {
            advance();
            if (event_ == CMARK_EVENT_ENTER) {
                const CommonMarkNodeType type = typeOf(node_);
                if (type == CommonMarkNodeType::none || type == CommonMarkNodeType::unknown) {
                    unknownType(kTypeStrings[static_cast<std::size_t>(type)]);
                }
                if (isLeaf(type)) {
                    finished_.push_back(convertLeaf(node_, type));
                    if (frames.size() == 1) {
                        converted_ = node_;
                        widenOverBlock(finished_.back());
                    }
                } else if (nextBuilt_ < builtBlocks_.size() && builtBlocks_[nextBuilt_].block == node_) {
                    // A block whose inlines were taken during the parse, built then: it has no children left.
                    cmark_node* block = node_;
                    finished_.push_back(builtBlocks_[nextBuilt_++].converted);
                    advance();
                    precondition(event_ == CMARK_EVENT_EXIT && node_ == block,
                                 "cmark's event stream entered a block whose inlines were taken");
                    if (frames.size() == 1) {
                        converted_ = block;
                        widenOverBlock(finished_.back());
                    }
                } else {
                    frames.push_back(Frame{node_, type, rangeOf(node_), finished_.size()});
                    noteDroppedEscapes(node_, type);
                }
                continue;
            }
            precondition(event_ == CMARK_EVENT_EXIT && node_ == frames.back().node,
                         "cmark's event stream left a node it had not entered");
            Frame frame = frames.back();
            frames.pop_back();
            if (frame.node == escapes_.block) {
                escapes_ = {};
            }
            if (frames.size() == 1) {
                converted_ = frame.node;
            } else if (frames.empty() && rangeOverBlocks_) {
                frame.range = blocksRange_;
            }
            RawMarkup* raw = convertContainer(
                frame, Children(finished_.data() + frame.firstChild, finished_.size() - frame.firstChild));
            finished_.resize(frame.firstChild);
            finished_.push_back(raw);
            if (frames.size() == 1) {
                widenOverBlock(raw);
            }
        }
        RawMarkup* document = finished_.back();
        if (document->kind() != MarkupKind::document) {
            fatalError("cmark top-level conversion didn't produce a RawMarkup.document");
        }
        advance();
        precondition(event_ == CMARK_EVENT_DONE, "cmark's event stream must end after the document");
        precondition(nextBuilt_ == builtBlocks_.size(), "cmark's tree lost a block whose inlines were taken");
        return document;
    }

private:
    void widenOverBlock(RawMarkup* block) {
        if (!rangeOverBlocks_) {
            return;
        }
        const CompactRange* range = block->compactParsedRange();
        if (range && before(blocksRange_.endLine, blocksRange_.endColumn, range->endLine, range->endColumn)) {
            blocksRange_.endLine = range->endLine;
            blocksRange_.endColumn = range->endColumn;
        }
    }

    /// cmark's inline sink: converts and frees the settled children of `block`, and once they are
    /// all there, builds the block itself for `run` to place.
    static void takeInlines(void* data, cmark_node* block, int done) {
        static_cast<Converter*>(data)->takeInlines(block, done != 0);
    }

    void takeInlines(cmark_node* block, bool done) {
        if (block != inlineBlock_) {
            precondition(inlineBlock_ == nullptr, "cmark moved to a block before the inlines of another were done");
            inlineBlock_ = block;
            noteDroppedEscapes(block, typeOf(block));
        }
        cmark_node* last = cmark_node_last_child(block);
        // A text node last may still take in the text after it, until the block is done.
        cmark_node* end = !done && last && cmark_node_get_type(last) == CMARK_NODE_TEXT ? last : nullptr;
        for (cmark_node* child = cmark_node_first_child(block); child != end;) {
            cmark_node* next = cmark_node_next(child);
            blockInlines_.append(convertInline(child));
            cmark_node_free(child);
            child = next;
        }
        if (!done) {
            return;
        }
        builtBlocks_.push_back(BuiltBlock{block, convertInlineBlock(block)});
        escapes_ = {};
        inlineBlock_ = nullptr;
    }

    /// The block whose inlines are `blockInlines_`.
    RawMarkup* convertInlineBlock(cmark_node* block) {
        return makeBlockOfInlines(block, typeOf(block), rangeOf(block), blockInlines_);
    }

    /// Converts an inline and what it holds, walking down cmark's tree with an explicit stack.
    RawMarkup* convertInline(cmark_node* root) {
        const CommonMarkNodeType rootType = checkedTypeOf(root);
        if (isLeaf(rootType)) {
            return convertLeaf(root, rootType);
        }
        const std::size_t base = inlineFinished_.size();
        std::vector<Frame>& frames = inlineFrames_;
        frames.push_back(Frame{root, rootType, rangeOf(root), base});
        cmark_node* node = cmark_node_first_child(root);
        while (true) {
            if (node) {
                const CommonMarkNodeType type = checkedTypeOf(node);
                if (isLeaf(type)) {
                    inlineFinished_.push_back(convertLeaf(node, type));
                    node = cmark_node_next(node);
                } else {
                    frames.push_back(Frame{node, type, rangeOf(node), inlineFinished_.size()});
                    node = cmark_node_first_child(node);
                }
                continue;
            }
            const Frame frame = frames.back();
            frames.pop_back();
            RawMarkup* raw = convertContainer(
                frame, Children(inlineFinished_.data() + frame.firstChild, inlineFinished_.size() - frame.firstChild));
            inlineFinished_.resize(frame.firstChild);
            if (frames.empty()) {
                return raw;
            }
            inlineFinished_.push_back(raw);
            node = cmark_node_next(frame.node);
        }
    }

    CommonMarkNodeType checkedTypeOf(cmark_node* node) const {
        const CommonMarkNodeType type = typeOf(node);
        if (type == CommonMarkNodeType::none || type == CommonMarkNodeType::unknown) {
            unknownType(kTypeStrings[static_cast<std::size_t>(type)]);
        }
        return type;
    }

    CommonMarkNodeType typeOf(cmark_node* node) const { return nodeTypeOf(node, tasklist_); }

    /// Moves to the next event and keeps the table bookkeeping: whether the current table's header
    /// row has been left, and the range of its body from the first body row to the table's end.
    void advance() {
        if (clearTableState_) {
            headerSeen_ = false;
            pendingBody_ = false;
            pendingBodyRange_.reset();
            clearTableState_ = false;
        }
        event_ = cmark_iter_next(iterator_);
        node_ = cmark_iter_get_node(iterator_);
        if (converted_) {
            // The iterator has moved past the block: free it now rather than with the document, so
            // that cmark's tree shrinks as the converted one grows.
            cmark_node_free(std::exchange(converted_, nullptr));
        }
        if (!node_ || (event_ != CMARK_EVENT_ENTER && event_ != CMARK_EVENT_EXIT)) {
            return;
        }
        const cmark_node_type type = cmark_node_get_type(node_);
        if (type != CMARK_NODE_TABLE && type != CMARK_NODE_TABLE_ROW) {
            return;
        }
        const CommonMarkNodeType converted = typeOf(node_);
        if (event_ == CMARK_EVENT_EXIT && converted == CommonMarkNodeType::tableHeader) {
            headerSeen_ = true;
        } else if (event_ == CMARK_EVENT_ENTER && converted == CommonMarkNodeType::tableRow && headerSeen_ &&
                   !pendingBody_) {
            pendingBody_ = true;
            pendingBodyRange_ = rangeOf(node_);
        } else if (event_ == CMARK_EVENT_EXIT && converted == CommonMarkNodeType::table && pendingBody_ &&
                   pendingBodyRange_) {
            const std::optional<CompactRange> table = rangeOf(node_);
            if (table) {
                // A body that would end before it starts gets no range.
                if (before(table->endLine, table->endColumn, pendingBodyRange_->startLine,
                           pendingBodyRange_->startColumn)) {
                    pendingBodyRange_.reset();
                } else {
                    pendingBodyRange_->endLine = table->endLine;
                    pendingBodyRange_->endColumn = table->endColumn;
                }
            }
        }
    }

    /// The table extension drops the backslash of each escaped pipe from a cell's text and from the
    /// text of the paragraph it splits off above a table, and places their inlines on that text:
    /// entering such a block, the converter takes the input positions of the dropped backslashes.
    void noteDroppedEscapes(cmark_node* block, CommonMarkNodeType type) {
        int count = 0;
        if (type == CommonMarkNodeType::tableCell) {
            const int* columns = cmark_gfm_extensions_get_table_cell_escaped_pipes(block, &count);
            if (count > 0) {
                escapes_ = {block, columns, count, 1, cmark_node_get_start_line(block)};
            }
        } else if (type == CommonMarkNodeType::paragraph) {
            cmark_node* next = cmark_node_next(block);
            if (!next || cmark_node_get_type(next) != CMARK_NODE_TABLE) {
                return;
            }
            cmark_node* paragraph = nullptr;
            const int* positions = cmark_gfm_extensions_get_table_paragraph_escaped_pipes(next, &paragraph, &count);
            if (paragraph == block && count > 0) {
                escapes_ = {block, positions, count, 2, 0};
            }
        }
    }

    /// The first index of [from, to) that `holds` is false for, where it holds for a prefix of them
    /// (std::ranges::partition_point over an iota view, which clang 14 cannot compile with libstdc++ 12).
    template <class Holds>
    static int partitionPoint(int from, int to, Holds holds) {
        while (from < to) {
            const int middle = from + (to - from) / 2;
            if (holds(middle)) {
                from = middle + 1;
            } else {
                to = middle;
            }
        }
        return from;
    }

    /// An inline's column on `line` counted without the dropped backslashes, as an input column: a
    /// start at an escaped pipe moves to its backslash, an (inclusive) end there stays on the pipe.
    int inputColumn(int line, int column, bool isEnd) const {
        const int stride = escapes_.stride;
        const auto lineOf = [&](int i) { return stride == 2 ? escapes_.positions[2 * i] : escapes_.line; };
        const int first = partitionPoint(0, escapes_.count, [&](int i) { return lineOf(i) < line; });
        const int last = partitionPoint(0, escapes_.count, [&](int i) { return lineOf(i) <= line; });
        // Where each escaped pipe of the line stands once the backslashes before it are gone: the
        // columns grow with the index.
        const auto pipeBefore = [&](int i) {
            const int pipe = escapes_.positions[i * stride + stride - 1] - (i - first);
            return isEnd ? pipe <= column : pipe < column;
        };
        const int dropped = partitionPoint(first, last, pipeBefore) - first;
        return column + dropped;
    }

    static bool before(int64_t line, int64_t column, int64_t otherLine, int64_t otherColumn) {
        return line < otherLine || (line == otherLine && column < otherColumn);
    }

    /// cmark's inclusive positions as a half-open range, widened over a code span's backticks.
    std::optional<CompactRange> rangeOf(cmark_node* node) const {
        const int startLine = cmark_node_get_start_line(node);
        int startColumn = cmark_node_get_start_column(node);
        const int endLine = cmark_node_get_end_line(node);
        int endColumn = cmark_node_get_end_column(node);
        if (startLine < 1 || startColumn < 1 || endLine < 1 || endColumn < 0) {
            return std::nullopt;
        }
        if (escapes_.block && node != escapes_.block) [[unlikely]] {
            startColumn = inputColumn(startLine, startColumn, false);
            endColumn = inputColumn(endLine, endColumn, true);
        }
        const int64_t backticks = cmark_node_get_backtick_count(node);
        const int64_t lowerColumn = startColumn - backticks;
        const int64_t upperColumn = int64_t{endColumn} + 1 + backticks;
        if (before(endLine, upperColumn, startLine, lowerColumn) || upperColumn > INT32_MAX) {
            return std::nullopt;
        }
        return CompactRange{startLine, static_cast<int32_t>(lowerColumn), endLine, static_cast<int32_t>(upperColumn)};
    }

    using Children = std::span<RawMarkup* const>;

    /// A node of `kind` whose payload `P` is built in place from `arguments`, over `children` (a
    /// span of converted nodes or the arena's list of a block's inlines).
    template <class P, class Kids, class... Arguments>
    RawMarkup* make(MarkupKind kind, const std::optional<CompactRange>& range, Kids&& children,
                    Arguments&&... arguments) {
        return arena_.createNode<P>(kind, range ? &*range : nullptr, children,
                                    [&](void* storage) { new (storage) P{std::forward<Arguments>(arguments)...}; });
    }
    /// A payload text over a copy of `bytes` in the arena.
    PayloadText copied(std::string_view bytes) { return arena_.copyText(bytes); }
    OptionalPayloadText copied(std::optional<std::string_view> bytes) {
        return bytes ? OptionalPayloadText(copied(*bytes)) : OptionalPayloadText();
    }
    template <class Kids>
    RawMarkup* makeEmpty(MarkupKind kind, const std::optional<CompactRange>& range, Kids&& children) {
        return arena_.createNode<RawMarkupData::Empty<MarkupKind::document>>(kind, range ? &*range : nullptr, children,
                                                                             [](void*) {});
    }
    RawMarkup* makeEmpty(MarkupKind kind, const std::optional<CompactRange>& range) {
        return makeEmpty(kind, range, Children{});
    }

    /// A paragraph, heading or table cell over its inlines.
    template <class Kids>
    RawMarkup* makeBlockOfInlines(cmark_node* node, CommonMarkNodeType type, const std::optional<CompactRange>& range,
                                  Kids&& children) {
        switch (type) {
            case CommonMarkNodeType::paragraph: return makeEmpty(MarkupKind::paragraph, range, children);
            case CommonMarkNodeType::heading:
                return make<RawMarkupData::Heading>(MarkupKind::heading, range, children,
                                                    int64_t{cmark_node_get_heading_level(node)});
            case CommonMarkNodeType::tableCell:
                return make<RawMarkupData::TableCell>(
                    MarkupKind::tableCell, range, children,
                    static_cast<uint64_t>(cmark_gfm_extensions_get_table_cell_colspan(node)),
                    static_cast<uint64_t>(cmark_gfm_extensions_get_table_cell_rowspan(node)));
            default: fatalError("cmark parsed inlines in a block that holds none");
        }
    }

    RawMarkup* convertLeaf(cmark_node* node, CommonMarkNodeType type) {
        const std::optional<CompactRange> range = rangeOf(node);
        switch (type) {
            case CommonMarkNodeType::codeBlock:
                return make<RawMarkupData::CodeBlock>(MarkupKind::codeBlock, range, Children{}, copied(literalOf(node)),
                                                      copied(nonEmpty(cmark_node_get_fence_info(node), "fence info")));
            case CommonMarkNodeType::htmlBlock:
                return make<RawMarkupData::HTMLBlock>(MarkupKind::htmlBlock, range, Children{},
                                                      copied(literalOf(node)));
            case CommonMarkNodeType::thematicBreak: return makeEmpty(MarkupKind::thematicBreak, range);
            case CommonMarkNodeType::text:
                return make<RawMarkupData::Text>(MarkupKind::text, range, Children{}, copied(literalOf(node)));
            case CommonMarkNodeType::softBreak: return makeEmpty(MarkupKind::softBreak, range);
            case CommonMarkNodeType::lineBreak: return makeEmpty(MarkupKind::lineBreak, range);
            case CommonMarkNodeType::code:
                if (options_.contains(ParseOptions::parseSymbolLinks) && cmark_node_get_backtick_count(node) >= 2) {
                    return make<RawMarkupData::SymbolLink>(MarkupKind::symbolLink, range, Children{},
                                                           copied(literalOf(node)));
                }
                return make<RawMarkupData::InlineCode>(MarkupKind::inlineCode, range, Children{},
                                                       copied(literalOf(node)));
            case CommonMarkNodeType::htmlInline:
                return make<RawMarkupData::InlineHTML>(MarkupKind::inlineHTML, range, Children{},
                                                       copied(literalOf(node)));
            default: fatalError("cmark reported a container as a leaf");
        }
    }

    RawMarkup* convertContainer(const Frame& frame, Children children) {
        cmark_node* node = frame.node;
        const auto& range = frame.range;
        switch (frame.type) {
            case CommonMarkNodeType::document: return makeEmpty(MarkupKind::document, range, children);
            case CommonMarkNodeType::blockQuote: return makeEmpty(MarkupKind::blockQuote, range, children);
            case CommonMarkNodeType::list: return convertList(node, range, children);
            case CommonMarkNodeType::item:
                return make<RawMarkupData::ListItem>(MarkupKind::listItem, range, children, std::nullopt);
            case CommonMarkNodeType::taskList:
                return make<RawMarkupData::ListItem>(
                    MarkupKind::listItem, range, children,
                    cmark_gfm_extensions_get_tasklist_item_checked(node) ? Checkbox::checked : Checkbox::unchecked);
            case CommonMarkNodeType::customBlock: return makeEmpty(MarkupKind::customBlock, range, children);
            case CommonMarkNodeType::paragraph:
            case CommonMarkNodeType::heading:
            case CommonMarkNodeType::tableCell: return makeBlockOfInlines(node, frame.type, range, children);
            case CommonMarkNodeType::customInline: {
                const char* literal = cmark_node_get_literal(node);
                return make<RawMarkupData::CustomInline>(MarkupKind::customInline, range, children,
                                                         copied(std::string_view(literal ? literal : "")));
            }
            case CommonMarkNodeType::emphasis:
            case CommonMarkNodeType::strong: {
                RawMarkup* emphasis = makeEmpty(
                    frame.type == CommonMarkNodeType::emphasis ? MarkupKind::emphasis : MarkupKind::strong, range,
                    children);
                RawMarkupArena::setSourceDelimiter(emphasis, static_cast<char>(cmark_node_get_delimiter_char(node)));
                return emphasis;
            }
            case CommonMarkNodeType::link:
                return make<RawMarkupData::Link>(MarkupKind::link, range, children,
                                                 copied(nonEmpty(cmark_node_get_url(node), "link destination")),
                                                 copied(nonEmpty(cmark_node_get_title(node), "link title")));
            case CommonMarkNodeType::image:
                return make<RawMarkupData::Image>(MarkupKind::image, range, children,
                                                  copied(nonEmpty(cmark_node_get_url(node), "image source")),
                                                  copied(nonEmpty(cmark_node_get_title(node), "image title")));
            case CommonMarkNodeType::attribute: {
                const char* attributes = cmark_node_get_attributes(node);
                precondition(attributes != nullptr, "cmark reported an attribute span without attributes");
                return make<RawMarkupData::InlineAttributes>(MarkupKind::inlineAttributes, range, children,
                                                             copied(std::string_view(attributes)));
            }
            case CommonMarkNodeType::strikethrough: return makeEmpty(MarkupKind::strikethrough, range, children);
            case CommonMarkNodeType::table: return convertTable(node, range, children);
            case CommonMarkNodeType::tableHeader: return makeRowOfCells(MarkupKind::tableHead, range, children);
            case CommonMarkNodeType::tableRow: return makeRowOfCells(MarkupKind::tableRow, range, children);
            default: fatalError("cmark reported a leaf as a container");
        }
    }

    RawMarkup* convertList(cmark_node* node, const std::optional<CompactRange>& range, Children items) {
        for (const RawMarkup* item : items) {
            if (item->kind() != MarkupKind::listItem) {
                fatalError("Converted cmark list had a node other than RawMarkup.listItem");
            }
        }
        switch (cmark_node_get_list_type(node)) {
            case CMARK_BULLET_LIST: return makeEmpty(MarkupKind::unorderedList, range, items);
            case CMARK_ORDERED_LIST: {
                const int start = cmark_node_get_list_start(node);
                precondition(start >= 0, "cmark reported a negative list start");
                return make<RawMarkupData::OrderedList>(MarkupKind::orderedList, range, items,
                                                        static_cast<uint64_t>(start));
            }
            default: fatalError("cmark reported a list node but said its list type is CMARK_NO_LIST?");
        }
    }

    RawMarkup* makeRowOfCells(MarkupKind kind, const std::optional<CompactRange>& range, Children cells) {
        for (const RawMarkup* cell : cells) {
            precondition(cell->kind() == MarkupKind::tableCell, "cmark reported a table row holding a non-cell");
        }
        return makeEmpty(kind, range, cells);
    }

    RawMarkup* convertTable(cmark_node* node, const std::optional<CompactRange>& range, Children children) {
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
        const uint8_t* alignmentBytes = cmark_gfm_extensions_get_table_alignments(node);
        precondition(alignmentBytes != nullptr || columns == 0, "cmark reported a table without alignments");
        std::vector<std::optional<TableColumnAlignment>> alignments;
        alignments.reserve(columns);
        for (uint16_t column = 0; column < columns; ++column) {
            switch (alignmentBytes[column]) {
                case 'l': alignments.emplace_back(TableColumnAlignment::left); break;
                case 'r': alignments.emplace_back(TableColumnAlignment::right); break;
                case 'c': alignments.emplace_back(TableColumnAlignment::center); break;
                case 0: alignments.emplace_back(std::nullopt); break;
                default: {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(alignmentBytes[column]));
                    fatalError(std::string("Unexpected table column character for cmark table: ") +
                               static_cast<char>(alignmentBytes[column]) + " (0x" + hex + ")");
                }
            }
        }

        RawMarkup* head;
        auto rows = children.begin();
        if (rows != children.end() && (*rows)->kind() == MarkupKind::tableHead) {
            head = *rows;
            ++rows;
        } else {
            head = makeEmpty(MarkupKind::tableHead, std::nullopt);
        }
        const Children bodyRows(rows, children.end());
        std::size_t widest = static_cast<std::size_t>(head->childCount());
        for (const RawMarkup* row : bodyRows) {
            precondition(row->kind() == MarkupKind::tableRow, "cmark reported a table body holding a non-row");
            widest = std::max(widest, static_cast<std::size_t>(row->childCount()));
        }
        precondition(bodyRows.empty() != pendingBody_, "cmark's table body and its rows disagree");
        const std::optional<CompactRange> bodyRange = bodyRows.empty() ? std::nullopt : pendingBodyRange_;
        RawMarkup* body = makeEmpty(MarkupKind::tableBody, bodyRange, bodyRows);
        clearTableState_ = true;

        if (alignments.size() < widest) {
            alignments.resize(widest);
        }
        RawMarkup* const parts[] = {head, body};
        return make<RawMarkupData::Table>(MarkupKind::table, range, parts, std::move(alignments));
    }

    cmark_iter* iterator_ = nullptr;
    RawMarkupArena& arena_;
    ParseOptions options_;
    const cmark_syntax_extension* tasklist_;
    cmark_event_type event_ = CMARK_EVENT_NONE;
    cmark_node* node_ = nullptr;
    /// A top-level block converted whole, to be freed once the iterator has left it.
    cmark_node* converted_ = nullptr;
    /// Converted nodes whose parent is still open, in document order.
    std::vector<RawMarkup*> finished_;
    bool headerSeen_ = false;
    bool pendingBody_ = false;
    std::optional<CompactRange> pendingBodyRange_;
    bool clearTableState_ = false;
    /// The block whose inlines cmark is handing over, and those converted so far.
    cmark_node* inlineBlock_ = nullptr;
    RawMarkupArena::ChildList blockInlines_{arena_};
    /// The open inline containers of `convertInline` and their converted children.
    std::vector<Frame> inlineFrames_;
    std::vector<RawMarkup*> inlineFinished_;
    /// Blocks built as their inlines were parsed, in document order, and the next one `run` meets.
    struct BuiltBlock {
        cmark_node* block;
        RawMarkup* converted;
    };
    std::vector<BuiltBlock> builtBlocks_;
    /// Whether the document takes the range of its blocks, and that range: from the first line and
    /// column (where every block starts at or after) to the furthest end of a top-level block.
    bool rangeOverBlocks_ = false;
    CompactRange blocksRange_{1, 1, 1, 1};
    std::size_t nextBuilt_ = 0;
    /// The block whose inlines are being converted with dropped backslashes, and the backslashes'
    /// positions (cmark's array): input columns on `line` (stride 1), or line and column pairs.
    struct DroppedEscapes {
        cmark_node* block = nullptr;
        const int* positions = nullptr;
        int count = 0;
        int stride = 1;
        int line = 0;
    } escapes_;
};

}  // namespace

RawMarkupRef convert(cmark_iter* iterator, const std::optional<SourceURL>& source, ParseOptions options) {
    return convert(iterator, *new RawMarkupArena(source), options);
}

RawMarkupRef convert(cmark_iter* iterator, RawMarkupArena& arena, ParseOptions options) {
    RawMarkup* document = Converter(arena, options).run(iterator);
    arena.retain();
    return RawMarkupRef::adopting(document);
}

RawMarkupRef finishAndConvert(cmark_parser* parser, RawMarkupArena& arena, ParseOptions options,
                              DocumentRange documentRange) {
    Converter converter(arena, options);
    if (documentRange == DocumentRange::overItsBlocks) {
        converter.giveTheDocumentTheRangeOfItsBlocks();
    }
    converter.takeInlinesOf(parser);
    cmark_node* document = cmark_parser_finish(parser);
    precondition(document != nullptr, "cmark's parser was finished twice");
    cmark_iter* iterator = cmark_iter_new(document);
    RawMarkup* converted = converter.run(iterator);
    cmark_iter_free(iterator);
    cmark_node_free(document);
    arena.retain();
    return RawMarkupRef::adopting(converted);
}

}  // namespace markdown::CommonMarkConverter
