/*
 * Gives each node kind its two display names, compares payloads and renders them as text. The name
 * table is indexed by kind number, and description() and operator== visit the payload variant and
 * pick the matching payloadEqual or payloadDescription overload by type. withoutPayload builds the
 * empty alternative for a payload-less kind by folding over the kind numbers from blockQuote
 * onward. Text fields compare by Unicode canonical equivalence; all other fields compare with ==.
 */
#include "Markdown/Base/RawMarkupData.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <array>

namespace markdown {

namespace {

struct KindNames {
    std::string_view kind;
    std::string_view type;
};

// Rows must stay in MarkupKind order, because kindName and nodeTypeName read the row at the kind's
// number; a row out of place shifts the names of every kind after it.
constexpr std::array<KindNames, kMarkupKindCount> kNames{{
    {"codeBlock", "CodeBlock"},
    {"heading", "Heading"},
    {"htmlBlock", "HTMLBlock"},
    {"listItem", "ListItem"},
    {"orderedList", "OrderedList"},
    {"blockDirective", "BlockDirective"},
    {"inlineCode", "InlineCode"},
    {"customInline", "CustomInline"},
    {"image", "Image"},
    {"inlineHTML", "InlineHTML"},
    {"link", "Link"},
    {"text", "Text"},
    {"symbolLink", "SymbolLink"},
    {"inlineAttributes", "InlineAttributes"},
    {"table", "Table"},
    {"tableCell", "Cell"},
    {"doxygenParam", "DoxygenParameter"},
    {"blockQuote", "BlockQuote"},
    {"customBlock", "CustomBlock"},
    {"document", "Document"},
    {"thematicBreak", "ThematicBreak"},
    {"unorderedList", "UnorderedList"},
    {"paragraph", "Paragraph"},
    {"emphasis", "Emphasis"},
    {"lineBreak", "LineBreak"},
    {"softBreak", "SoftBreak"},
    {"strong", "Strong"},
    {"strikethrough", "Strikethrough"},
    {"tableHead", "Head"},
    {"tableBody", "Body"},
    {"tableRow", "Row"},
    {"doxygenDiscussion", "DoxygenDiscussion"},
    {"doxygenNote", "DoxygenNote"},
    {"doxygenAbstract", "DoxygenAbstract"},
    {"doxygenReturns", "DoxygenReturns"},
}};

// Canonical equivalence makes texts that differ only in normalization equal, such as a precomposed
// é and an e followed by a combining acute accent.
bool textEqual(std::string_view a, std::string_view b) { return unicode::canonicallyEquivalent(a, b); }

// Two absent texts are equal, an absent and a present text never are, and two present texts
// compare canonically.
bool optionalTextEqual(const OptionalPayloadText& a, const OptionalPayloadText& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    // The !a test short-circuits, so *a and *b are read only when both texts are present.
    return !a || unicode::canonicallyEquivalent(*a, *b);
}

bool payloadEqual(const RawMarkupData::CodeBlock& a, const RawMarkupData::CodeBlock& b) {
    return textEqual(a.code, b.code) && optionalTextEqual(a.language, b.language);
}
bool payloadEqual(const RawMarkupData::Heading& a, const RawMarkupData::Heading& b) { return a.level == b.level; }
bool payloadEqual(const RawMarkupData::HTMLBlock& a, const RawMarkupData::HTMLBlock& b) {
    return textEqual(a.rawHTML, b.rawHTML);
}
bool payloadEqual(const RawMarkupData::ListItem& a, const RawMarkupData::ListItem& b) {
    return a.checkbox == b.checkbox;
}
bool payloadEqual(const RawMarkupData::OrderedList& a, const RawMarkupData::OrderedList& b) {
    return a.startIndex == b.startIndex;
}
bool payloadEqual(const RawMarkupData::BlockDirective& a, const RawMarkupData::BlockDirective& b) {
    // Only the name compares canonically; the same name at another location, or with different
    // arguments, makes the directives unequal.
    return textEqual(a.name, b.name) && a.nameLocation == b.nameLocation && a.arguments == b.arguments;
}
bool payloadEqual(const RawMarkupData::InlineCode& a, const RawMarkupData::InlineCode& b) {
    return textEqual(a.code, b.code);
}
bool payloadEqual(const RawMarkupData::CustomInline& a, const RawMarkupData::CustomInline& b) {
    return textEqual(a.text, b.text);
}
bool payloadEqual(const RawMarkupData::Image& a, const RawMarkupData::Image& b) {
    return optionalTextEqual(a.source, b.source) && optionalTextEqual(a.title, b.title);
}
bool payloadEqual(const RawMarkupData::InlineHTML& a, const RawMarkupData::InlineHTML& b) {
    return textEqual(a.rawHTML, b.rawHTML);
}
bool payloadEqual(const RawMarkupData::Link& a, const RawMarkupData::Link& b) {
    return optionalTextEqual(a.destination, b.destination) && optionalTextEqual(a.title, b.title);
}
bool payloadEqual(const RawMarkupData::Text& a, const RawMarkupData::Text& b) { return textEqual(a.string, b.string); }
bool payloadEqual(const RawMarkupData::SymbolLink& a, const RawMarkupData::SymbolLink& b) {
    return optionalTextEqual(a.destination, b.destination);
}
bool payloadEqual(const RawMarkupData::InlineAttributes& a, const RawMarkupData::InlineAttributes& b) {
    return textEqual(a.attributes, b.attributes);
}
bool payloadEqual(const RawMarkupData::Table& a, const RawMarkupData::Table& b) {
    return a.columnAlignments == b.columnAlignments;
}
bool payloadEqual(const RawMarkupData::TableCell& a, const RawMarkupData::TableCell& b) {
    return a.colspan == b.colspan && a.rowspan == b.rowspan;
}
bool payloadEqual(const RawMarkupData::DoxygenParam& a, const RawMarkupData::DoxygenParam& b) {
    return textEqual(a.name, b.name);
}
// Covers every payload-less kind at once; operator== has already matched the variant index, so
// both sides share K and always compare equal.
template <MarkupKind K>
bool payloadEqual(const RawMarkupData::Empty<K>&, const RawMarkupData::Empty<K>&) {
    return true;
}

// Only the double quote, backslash, newline, carriage return and tab get backslash escapes; every
// other byte, including other control bytes and UTF-8 sequences, is copied as is. Example: a"b
// followed by a newline becomes "a\"b\n" with surrounding quotes.
std::string quoted(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        switch (c) {
            case '"': result += "\\\""; break;
            case '\\': result += "\\\\"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '\t': result += "\\t"; break;
            default: result.push_back(c);
        }
    }
    result.push_back('"');
    return result;
}

// An absent text prints as bare nil, which a present text whose content is nil (printed with
// quotes) cannot be mistaken for.
std::string quotedOptional(const OptionalPayloadText& text) { return text ? quoted(*text) : std::string("nil"); }

std::string alignmentName(const std::optional<TableColumnAlignment>& alignment) {
    if (!alignment) {
        return "nil";
    }
    switch (*alignment) {
        case TableColumnAlignment::left: return "left";
        case TableColumnAlignment::center: return "center";
        case TableColumnAlignment::right: return "right";
    }
    // Reached only for a value outside the three enumerators, which then prints like an absent
    // alignment.
    return "nil";
}

std::string payloadDescription(const RawMarkupData::CodeBlock& p) {
    return quoted(p.code) + ", language: " + quotedOptional(p.language);
}
std::string payloadDescription(const RawMarkupData::Heading& p) { return "level: " + std::to_string(p.level); }
std::string payloadDescription(const RawMarkupData::HTMLBlock& p) { return quoted(p.rawHTML); }
std::string payloadDescription(const RawMarkupData::ListItem& p) {
    if (!p.checkbox) {
        return "checkbox: nil";
    }
    // A present checkbox prints checked or unchecked; an absent one prints nil, marking an item
    // that is no task item.
    return std::string("checkbox: ") + (*p.checkbox == Checkbox::checked ? "checked" : "unchecked");
}
std::string payloadDescription(const RawMarkupData::OrderedList& p) {
    return "startIndex: " + std::to_string(p.startIndex);
}
std::string payloadDescription(const RawMarkupData::BlockDirective& p) {
    // Each argument segment is quoted from its untrimmed text and joined with commas. Example:
    // segments a and b give arguments: ["a", "b"].
    std::string arguments;
    for (const auto& segment : p.arguments.segments) {
        if (!arguments.empty()) {
            arguments += ", ";
        }
        arguments += quoted(segment.untrimmedText);
    }
    return "name: " + quoted(p.name) +
           ", nameLocation: " + (p.nameLocation ? p.nameLocation->description() : std::string("nil")) +
           ", arguments: [" + arguments + "]";
}
std::string payloadDescription(const RawMarkupData::InlineCode& p) { return quoted(p.code); }
std::string payloadDescription(const RawMarkupData::CustomInline& p) { return quoted(p.text); }
std::string payloadDescription(const RawMarkupData::Image& p) {
    return "source: " + quotedOptional(p.source) + ", title: " + quotedOptional(p.title);
}
std::string payloadDescription(const RawMarkupData::InlineHTML& p) { return quoted(p.rawHTML); }
std::string payloadDescription(const RawMarkupData::Link& p) {
    return "destination: " + quotedOptional(p.destination) + ", title: " + quotedOptional(p.title);
}
std::string payloadDescription(const RawMarkupData::Text& p) { return quoted(p.string); }
std::string payloadDescription(const RawMarkupData::SymbolLink& p) {
    return "destination: " + quotedOptional(p.destination);
}
std::string payloadDescription(const RawMarkupData::InlineAttributes& p) {
    return "attributes: " + quoted(p.attributes);
}
std::string payloadDescription(const RawMarkupData::Table& p) {
    // One entry per column in column order. Example: left, absent, right gives columnAlignments:
    // [left, nil, right].
    std::string result = "columnAlignments: [";
    for (std::size_t i = 0; i < p.columnAlignments.size(); ++i) {
        if (i > 0) {
            result += ", ";
        }
        result += alignmentName(p.columnAlignments[i]);
    }
    return result + "]";
}
std::string payloadDescription(const RawMarkupData::TableCell& p) {
    return "colspan: " + std::to_string(p.colspan) + ", rowspan: " + std::to_string(p.rowspan);
}
std::string payloadDescription(const RawMarkupData::DoxygenParam& p) { return "name: " + quoted(p.name); }

}  // namespace

// at() throws std::out_of_range for a kind number at or beyond kMarkupKindCount instead of reading
// past the table.
std::string_view kindName(MarkupKind kind) { return kNames.at(static_cast<std::size_t>(kind)).kind; }

std::string_view nodeTypeName(MarkupKind kind) { return kNames.at(static_cast<std::size_t>(kind)).type; }

namespace {

template <std::size_t... I>
RawMarkupData emptyPayload(MarkupKind kind, std::index_sequence<I...>) {
    constexpr std::size_t first = static_cast<std::size_t>(MarkupKind::blockQuote);
    std::optional<RawMarkupData> result;
    ((static_cast<std::size_t>(kind) == first + I
          ? (void)result.emplace(RawMarkupData::Empty<static_cast<MarkupKind>(first + I)>{})
          : (void)0),
     ...);
    if (!result) {
        // A kind with a payload has no empty alternative to build, so it ends in a fatal error
        // naming that kind.
        fatalError(std::string("The kind ") + std::string(kindName(kind)) + " has a payload");
    }
    return std::move(*result);
}

}  // namespace

RawMarkupData RawMarkupData::withoutPayload(MarkupKind kind) {
    // 35 kinds minus the 17 with payloads leaves 18 payload-less kinds, one index per Empty
    // alternative.
    constexpr std::size_t count = kMarkupKindCount - static_cast<std::size_t>(MarkupKind::blockQuote);
    return emptyPayload(kind, std::make_index_sequence<count>());
}

std::string RawMarkupData::description() const {
    return std::visit(
        [this](const auto& payload) -> std::string {
            using P = std::decay_t<decltype(payload)>;
            std::string name(kindName(kind()));
            // Only kinds with a payload have a payloadDescription overload, so the requires test
            // chooses the form: heading gives heading(level: 2), while document gives just
            // document.
            if constexpr (requires { payloadDescription(payload); }) {
                return name + "(" + payloadDescription(payload) + ")";
            } else {
                (void)sizeof(P);
                return name;
            }
        },
        payload_);
}

bool operator==(const RawMarkupData& a, const RawMarkupData& b) {
    // Matching indexes mean the same alternative type P, because each alternative of Payload is a
    // distinct type; that keeps the get_if below from returning null.
    if (a.payload_.index() != b.payload_.index()) {
        return false;
    }
    return std::visit(
        [&b](const auto& left) {
            using P = std::decay_t<decltype(left)>;
            return payloadEqual(left, *std::get_if<P>(&b.payload_));
        },
        a.payload_);
}

}  // namespace markdown
