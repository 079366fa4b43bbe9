// The kind and payload of a raw node.
#pragma once

#include "Markdown/Base/DirectiveArgumentText.h"
#include "Markdown/Base/PayloadText.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace markdown {

/// The 35 kinds of node, numbered as the model switches on them: kinds with a payload first.
enum class MarkupKind : uint8_t {
    codeBlock,
    heading,
    htmlBlock,
    listItem,
    orderedList,
    blockDirective,
    inlineCode,
    customInline,
    image,
    inlineHTML,
    link,
    text,
    symbolLink,
    inlineAttributes,
    table,
    tableCell,
    doxygenParam,
    blockQuote,
    customBlock,
    document,
    thematicBreak,
    unorderedList,
    paragraph,
    emphasis,
    lineBreak,
    softBreak,
    strong,
    strikethrough,
    tableHead,
    tableBody,
    tableRow,
    doxygenDiscussion,
    doxygenNote,
    doxygenAbstract,
    doxygenReturns,
};

inline constexpr int kMarkupKindCount = 35;

/// The case name of a kind ("codeBlock").
std::string_view kindName(MarkupKind kind);
/// The unqualified name of the node type that wraps a kind ("CodeBlock", "Cell" for a table cell).
std::string_view nodeTypeName(MarkupKind kind);

/// The task state of a list item; an absent checkbox marks an item that is no task item.
enum class Checkbox : uint8_t { checked, unchecked };

/// A table column's alignment; an absent entry means no alignment.
enum class TableColumnAlignment : uint8_t { left, center, right };

/// A kind with its payload. Text payloads compare by Unicode canonical equivalence. The texts of
/// a parsed document's payloads live in its arena; every other payload owns its texts.
class RawMarkupData {
public:
    struct CodeBlock {
        PayloadText code;
        OptionalPayloadText language;
    };
    struct Heading {
        int64_t level = 1;
    };
    struct HTMLBlock {
        PayloadText rawHTML;
    };
    struct ListItem {
        std::optional<Checkbox> checkbox;
    };
    struct OrderedList {
        uint64_t startIndex = 1;
    };
    struct BlockDirective {
        std::string name;
        std::optional<SourceLocation> nameLocation;
        DirectiveArgumentText arguments;
    };
    struct InlineCode {
        PayloadText code;
    };
    struct CustomInline {
        PayloadText text;
    };
    struct Image {
        OptionalPayloadText source;
        OptionalPayloadText title;
    };
    struct InlineHTML {
        PayloadText rawHTML;
    };
    struct Link {
        OptionalPayloadText destination;
        OptionalPayloadText title;
    };
    struct Text {
        PayloadText string;
    };
    struct SymbolLink {
        OptionalPayloadText destination;
    };
    struct InlineAttributes {
        PayloadText attributes;
    };
    struct Table {
        std::vector<std::optional<TableColumnAlignment>> columnAlignments;
    };
    struct TableCell {
        uint64_t colspan = 1;
        uint64_t rowspan = 1;
    };
    struct DoxygenParam {
        std::string name;
    };
    template <MarkupKind K>
    struct Empty {};

    /// The alternatives in kind order: the index of the variant is the kind number.
    using Payload =
        std::variant<CodeBlock, Heading, HTMLBlock, ListItem, OrderedList, BlockDirective, InlineCode, CustomInline,
                     Image, InlineHTML, Link, Text, SymbolLink, InlineAttributes, Table, TableCell, DoxygenParam,
                     Empty<MarkupKind::blockQuote>, Empty<MarkupKind::customBlock>, Empty<MarkupKind::document>,
                     Empty<MarkupKind::thematicBreak>, Empty<MarkupKind::unorderedList>, Empty<MarkupKind::paragraph>,
                     Empty<MarkupKind::emphasis>, Empty<MarkupKind::lineBreak>, Empty<MarkupKind::softBreak>,
                     Empty<MarkupKind::strong>, Empty<MarkupKind::strikethrough>, Empty<MarkupKind::tableHead>,
                     Empty<MarkupKind::tableBody>, Empty<MarkupKind::tableRow>, Empty<MarkupKind::doxygenDiscussion>,
                     Empty<MarkupKind::doxygenNote>, Empty<MarkupKind::doxygenAbstract>,
                     Empty<MarkupKind::doxygenReturns>>;

    template <class P>
    requires(!std::is_same_v<std::remove_cvref_t<P>, RawMarkupData> && std::is_constructible_v<Payload, P&&>)
        RawMarkupData(P&& payload)
        : payload_(std::forward<P>(payload)) {}

    /// A payload-less kind; a kind with a payload stops the program.
    static RawMarkupData withoutPayload(MarkupKind kind);

    MarkupKind kind() const { return static_cast<MarkupKind>(payload_.index()); }
    const Payload& payload() const& MARKDOWN_LIFETIMEBOUND { return payload_; }
    Payload&& payload() && { return std::move(payload_); }

    /// The kind whose payload type is P.
    template <class P>
    static constexpr MarkupKind kindOf() {
        return kindOf<P>(std::make_index_sequence<std::variant_size_v<Payload>>());
    }

    /// The payload of kind P, or null when the kind differs.
    template <class P>
    const P* as() const MARKDOWN_LIFETIMEBOUND {
        return std::get_if<P>(&payload_);
    }

    /// The case name followed, for kinds with a payload, by the labelled payload values
    /// ("heading(level: 2)").
    std::string description() const;

    friend bool operator==(const RawMarkupData& a, const RawMarkupData& b);

private:
    template <class P, std::size_t... I>
    static constexpr MarkupKind kindOf(std::index_sequence<I...>) {
        std::size_t index = 0;
        (void)((std::is_same_v<P, std::variant_alternative_t<I, Payload>> ? (index = I, true) : false) || ...);
        return static_cast<MarkupKind>(index);
    }

    Payload payload_;
};

static_assert(std::variant_size_v<RawMarkupData::Payload> == kMarkupKindCount);

}  // namespace markdown
