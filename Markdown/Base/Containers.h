// Typed child views and child-list edits shared by the block and inline container node types.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Base/PlainText.h"

#include <initializer_list>
#include <iterator>
#include <ranges>
#include <string>
#include <vector>

namespace markdown {

/// A lazy view of a node's children in order, each converted to T when reached; a child of a kind
/// T does not wrap stops the program there.
template <class T>
class TypedChildren {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;

        Iterator() = default;
        explicit Iterator(MarkupChildren::Iterator position) : position_(std::move(position)) {}
        T operator*() const { return T((*position_).dataRef()); }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        void operator++(int) { ++position_; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.position_ == b.position_; }

    private:
        MarkupChildren::Iterator position_;
    };

    explicit TypedChildren(MarkupChildren children) : children_(std::move(children)) {}
    Iterator begin() const { return Iterator(children_.begin()); }
    Iterator end() const { return Iterator(children_.end()); }
    /// The converted children as a list.
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

private:
    MarkupChildren children_;
};

/// A range whose elements convert to the node value type T.
template <class R, class T>
concept RangeOf = std::ranges::input_range<R> && std::convertible_to<std::ranges::range_reference_t<R>, T>;

/// The raw nodes of a list of children of one family, checked statically against the family.
template <class Element, class R>
std::vector<RawMarkupRef> rawNodesOfFamily(R&& children) {
    std::vector<RawMarkupRef> raws;
    for (auto&& child : children) {
        const Element element = child;
        raws.push_back(element.raw().markup);
    }
    return raws;
}

/// The child-list edit under one family's element type: replace the children in `range` by the
/// incoming nodes' raw subtrees, keep the node's own data and range, re-root the node.
template <class Element, class Self, class R>
void replaceChildrenOf(Self& node, ChildIndexRange range, R&& children) {
    MarkupEditor::replaceChildren(node, range.lowerBound, range.upperBound,
                                  rawNodesOfFamily<Element>(std::forward<R>(children)));
}

/// A node whose children are blocks.
template <class Self>
class BlockContainer {
public:
    TypedChildren<BlockMarkup> blockChildren() const { return TypedChildren<BlockMarkup>(self().children()); }

    template <RangeOf<BlockMarkup> R>
    void setBlockChildren(R&& children) {
        replaceChildrenInRange({0, self().childCount()}, std::forward<R>(children));
    }
    void setBlockChildren(std::initializer_list<BlockMarkup> children) {
        setBlockChildren(std::vector<BlockMarkup>(children));
    }

    template <RangeOf<BlockMarkup> R>
    void replaceChildrenInRange(ChildIndexRange range, R&& children) {
        replaceChildrenOf<BlockMarkup>(self(), range, std::forward<R>(children));
    }
    void replaceChildrenInRange(ChildIndexRange range, std::initializer_list<BlockMarkup> children) {
        replaceChildrenInRange(range, std::vector<BlockMarkup>(children));
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

/// A node whose children are inlines, with the joined plain text of its inline children.
template <class Self>
class InlineContainer {
public:
    /// The children's plain texts joined without separator; children that are not inlines are
    /// skipped.
    std::string plainText() const { return plainTextOf(self()); }

    TypedChildren<InlineMarkup> inlineChildren() const { return TypedChildren<InlineMarkup>(self().children()); }

    template <RangeOf<InlineMarkup> R>
    void setInlineChildren(R&& children) {
        replaceChildrenInRange({0, self().childCount()}, std::forward<R>(children));
    }
    void setInlineChildren(std::initializer_list<InlineMarkup> children) {
        setInlineChildren(std::vector<InlineMarkup>(children));
    }

    template <RangeOf<InlineMarkup> R>
    void replaceChildrenInRange(ChildIndexRange range, R&& children) {
        replaceChildrenOf<InlineMarkup>(self(), range, std::forward<R>(children));
    }
    void replaceChildrenInRange(ChildIndexRange range, std::initializer_list<InlineMarkup> children) {
        replaceChildrenInRange(range, std::vector<InlineMarkup>(children));
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

/// The node types built only from a list of children of one family (Document, BlockQuote,
/// CustomBlock, Paragraph, Emphasis, Strong, Strikethrough): from a range, a brace list or the
/// children as separate arguments, with an optional flag to inherit the children's source range.
template <class Self, class Base, MarkupKind K, class Element>
class BasicContainerNode : public NodeType<Self, Base, K> {
    using Node = NodeType<Self, Base, K>;

public:
    using Node::Node;

    BasicContainerNode() : BasicContainerNode(std::vector<Element>{}) {}

    template <RangeOf<Element> R>
    explicit BasicContainerNode(R&& children, bool inheritSourceRange = false)
        : Node(Node::makeRoot(RawMarkupData::withoutPayload(K), rawNodesOfFamily<Element>(std::forward<R>(children)),
                              inheritSourceRange)) {}

    BasicContainerNode(std::initializer_list<Element> children, bool inheritSourceRange = false)
        : BasicContainerNode(std::vector<Element>(children), inheritSourceRange) {}

    template <class... Children>
    requires(sizeof...(Children) > 0 && (std::convertible_to<const Children&, Element> &&
                                         ...)) explicit BasicContainerNode(const Children&... children)
        : BasicContainerNode(std::vector<Element>{Element(children)...}) {}
};

}  // namespace markdown
