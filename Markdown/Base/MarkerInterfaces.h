// The marker interfaces: which node types are blocks, inlines, inlines allowed inside links and
// images, or have a plain-text form. Each is a value type over any node of its kinds; node types
// convert to the interfaces they implement.
#pragma once

#include "Markdown/Base/Markup.h"

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

/// A concrete node type: wraps exactly one kind.
template <class T>
concept NodeValue = std::derived_from<T, Markup> && requires {
    { T::kKind } -> std::convertible_to<MarkupKind>;
};

/// Declares an interface value type over the kinds its `includes` accepts.
#define MARKDOWN_INTERFACE_MEMBERS(Interface, Base)                                               \
    static constexpr std::string_view typeName() { return #Interface; }                           \
    explicit Interface(MarkupDataRef data) : Base(Markup::checked<Interface>(std::move(data))) {} \
    template <NodeValue T>                                                                        \
    requires(Interface::includes(T::kKind)) Interface(const T& node) : Base(node.dataRef()) {}

class BlockMarkup : public Markup {
public:
    static constexpr bool includes(MarkupKind kind) {
        switch (kind) {
            case MarkupKind::blockDirective:
            case MarkupKind::blockQuote:
            case MarkupKind::codeBlock:
            case MarkupKind::customBlock:
            case MarkupKind::document:
            case MarkupKind::doxygenAbstract:
            case MarkupKind::doxygenDiscussion:
            case MarkupKind::doxygenNote:
            case MarkupKind::doxygenParam:
            case MarkupKind::doxygenReturns:
            case MarkupKind::htmlBlock:
            case MarkupKind::heading:
            case MarkupKind::listItem:
            case MarkupKind::orderedList:
            case MarkupKind::paragraph:
            case MarkupKind::table:
            case MarkupKind::thematicBreak:
            case MarkupKind::unorderedList: return true;
            default: return false;
        }
    }
    MARKDOWN_INTERFACE_MEMBERS(BlockMarkup, Markup)
};

/// A node with a plain-text form.
class PlainTextConvertibleMarkup : public Markup {
public:
    static constexpr bool includes(MarkupKind kind);
    MARKDOWN_INTERFACE_MEMBERS(PlainTextConvertibleMarkup, Markup)

    /// The node's plain text, computed anew on every read.
    std::string plainText() const;
};

class InlineMarkup : public PlainTextConvertibleMarkup {
public:
    static constexpr bool includes(MarkupKind kind) {
        switch (kind) {
            case MarkupKind::customInline:
            case MarkupKind::emphasis:
            case MarkupKind::image:
            case MarkupKind::inlineAttributes:
            case MarkupKind::inlineCode:
            case MarkupKind::inlineHTML:
            case MarkupKind::lineBreak:
            case MarkupKind::link:
            case MarkupKind::softBreak:
            case MarkupKind::strikethrough:
            case MarkupKind::strong:
            case MarkupKind::symbolLink:
            case MarkupKind::text: return true;
            default: return false;
        }
    }
    MARKDOWN_INTERFACE_MEMBERS(InlineMarkup, PlainTextConvertibleMarkup)
};

/// An inline that may stand inside links, images and inline attributes.
class RecurringInlineMarkup : public InlineMarkup {
public:
    static constexpr bool includes(MarkupKind kind) {
        return InlineMarkup::includes(kind) && kind != MarkupKind::image && kind != MarkupKind::inlineAttributes &&
               kind != MarkupKind::link && kind != MarkupKind::symbolLink;
    }
    MARKDOWN_INTERFACE_MEMBERS(RecurringInlineMarkup, InlineMarkup)
};

constexpr bool PlainTextConvertibleMarkup::includes(MarkupKind kind) {
    return InlineMarkup::includes(kind) || kind == MarkupKind::heading || kind == MarkupKind::paragraph ||
           kind == MarkupKind::tableCell;
}

/// A node type built from one literal text (HTMLBlock, InlineHTML, Text).
template <class T>
concept LiteralMarkup = NodeValue<T> && std::constructible_from<T, std::string> &&
    (T::kKind == MarkupKind::htmlBlock || T::kKind == MarkupKind::inlineHTML || T::kKind == MarkupKind::text);

/// The shared shape of every node type: wraps exactly kind K and converts to its interfaces.
template <class Self, class Base, MarkupKind K>
class NodeType : public Base {
public:
    static constexpr MarkupKind kKind = K;
    static constexpr bool includes(MarkupKind kind) { return kind == K; }
    static std::string_view typeName() { return nodeTypeName(K); }

    /// Wraps a node of kind K; any other kind stops the program with the conversion error.
    explicit NodeType(MarkupDataRef data) : Base(Markup::checked<Self>(std::move(data))) {}

    /// This node with every soft break below it replaced by a one-space text, in a new tree.
    OptionalNode<Self> withoutSoftBreaks() const {
        OptionalNode<Markup> result = Markup::withoutSoftBreaks();
        return result ? result->template as<Self>() : std::nullopt;
    }

protected:
    /// The data of a new tree whose root is a new node of kind K: `data` must be of kind K (else
    /// the conversion error stops the program); the children are shared; the range is inherited
    /// from them when `inheritSourceRange` is true and absent otherwise.
    static MarkupDataRef makeRoot(RawMarkupData data, std::vector<RawMarkupRef> children = {},
                                  bool inheritSourceRange = false) {
        std::optional<SourceRange> range;
        if (inheritSourceRange) {
            range = inheritedSourceRange(children);
        }
        RawMarkupRef raw = RawMarkup::create(std::move(data), std::move(range), std::move(children));
        if (raw->kind() != K) [[unlikely]] {
            concreteConversionError(*raw, typeName());
        }
        return MarkupEditor::makeRoot(std::move(raw));
    }

    /// The setter rule: a new raw node of kind K with `data`, no range, and either this node's own
    /// children (shared) or none, put in this node's place in a new tree.
    void replacePayload(RawMarkupData data, bool keepChildren) {
        std::vector<RawMarkupRef> children;
        if (keepChildren) {
            children = MarkupEditor::childRaws(*this);
        }
        MarkupEditor::replaceSelf(*this, RawMarkup::create(std::move(data), std::nullopt, std::move(children)));
    }
};

}  // namespace markdown
