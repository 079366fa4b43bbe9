// Node values: small immutable handles on one node of one tree, with identity and navigation.
#pragma once

#include "Markdown/Base/MarkupData.h"
#include "Markdown/Base/OptionalNode.h"
#include "Markdown/Base/RawMarkup.h"
#include "Markdown/Base/TypedChildIndexPath.h"
#include "Markdown/Infrastructure/LifetimeBound.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

namespace markdown {

template <class Result>
class MarkupVisitor;
class MarkupChildren;
class MarkupEditor;
struct MarkupFormatterOptions;

/// The stop of a node type's kind check: "Can't wrap a <raw data> in a <type>".
[[noreturn]] void concreteConversionError(const RawMarkup& from, std::string_view toTypeName);

/// The interface of every node value: any kind. Node types (Heading, Text, ...) and the marker
/// interfaces (BlockMarkup, InlineMarkup, ...) derive from it without adding data; a value's kind
/// says which node type it is, and `as<T>()` converts it.
class MARKDOWN_TEXT_OWNER Markup {
public:
    /// Wraps a node of any kind.
    explicit Markup(MarkupDataRef data);

    /// Every kind is a Markup.
    static constexpr bool includes(MarkupKind) { return true; }
    static constexpr std::string_view typeName() { return "Markup"; }

    const MarkupData& data() const MARKDOWN_LIFETIMEBOUND { return *data_; }
    const MarkupDataRef& dataRef() const MARKDOWN_LIFETIMEBOUND { return data_; }
    MarkupKind kind() const { return data_->rawMarkup().kind(); }

    const AbsoluteRawMarkup& raw() const MARKDOWN_LIFETIMEBOUND { return data_->raw(); }
    /// The raw node's parsed range.
    std::optional<SourceRange> range() const { return data_->rawMarkup().parsedRange(); }
    OptionalNode<Markup> parent() const;
    /// The topmost ancestor; the node itself when it has none.
    Markup root() const;
    int64_t indexInParent() const { return data_->indexInParent(); }
    int64_t childCount() const { return data_->rawMarkup().childCount(); }
    bool isEmpty() const { return childCount() == 0; }

    /// The child at `index`: absent at or past the child count; a negative index stops the program.
    OptionalNode<Markup> child(int64_t index) const;
    MarkupChildren children() const;

    /// The descendant reached by following `path` from this node: absent when an index is at or
    /// past its node's child count or a child is not of the expected kind; a negative index stops
    /// the program. The empty path gives this node.
    OptionalNode<Markup> child(const TypedChildIndexPath& path) const;
    OptionalNode<Markup> child(std::initializer_list<int64_t> indexes) const {
        return child(std::vector<int64_t>(indexes));
    }
    template <std::ranges::input_range R>
    requires std::integral<std::ranges::range_value_t<R>> OptionalNode<Markup> child(const R& indexes)
    const {
        std::vector<TypedChildIndexPath::Element> elements;
        for (auto index : indexes) {
            elements.push_back({static_cast<int64_t>(index), std::nullopt});
        }
        return child(TypedChildIndexPath(std::move(elements)));
    }

    /// This node rebuilt, in a new tree, with its own data and range and the raw nodes of the given
    /// children (shared). Nothing checks that they suit this node's kind.
    template <std::ranges::input_range R>
    requires std::convertible_to < std::ranges::range_reference_t<R>,
    const Markup& > Markup withUncheckedChildren(R&& children) const {
        std::vector<RawMarkupRef> raws;
        for (const Markup& child : children) {
            raws.push_back(child.raw().markup);
        }
        return withUncheckedRawChildren(std::move(raws));
    }
    Markup withUncheckedChildren(std::initializer_list<Markup> children) const {
        return withUncheckedChildren(std::vector<Markup>(children));
    }
    Markup withUncheckedRawChildren(std::vector<RawMarkupRef> children) const;

    /// This node with every soft break below it replaced by a text holding one space, in a new
    /// tree; absent when this node is itself a soft break.
    OptionalNode<Markup> withoutSoftBreaks() const;

    /// The node printed back as Markdown text (Formatter/MarkupFormatter.h), under the default
    /// options or the given ones.
    std::string format() const;
    std::string format(const MarkupFormatterOptions& options) const;

    /// Same tree and same pre-order position.
    bool isIdentical(const Markup& other) const { return data_->id() == other.data_->id(); }
    bool hasSameStructure(const Markup& other) const {
        return data_->rawMarkup().hasSameStructure(other.data_->rawMarkup());
    }
    /// The node as the root of a tree of its own (a root is returned unchanged).
    Markup detachedFromParent() const;

    /// Whether this value's kind is one that T wraps.
    template <class T>
    bool is() const {
        return T::includes(kind());
    }
    /// This value as T, or absent when T does not wrap its kind.
    template <class T>
    OptionalNode<T> as() const {
        if (!T::includes(kind())) {
            return std::nullopt;
        }
        return T(data_);
    }

    /// Calls the visitor's operation for this node's type (defined in Visitor/MarkupVisitor.h).
    template <class Result>
    Result accept(MarkupVisitor<Result>& visitor) const;

    /// A short textual form: the type name and the identity ("Heading(rootId: 3, childId: 1)").
    std::string description() const;

protected:
    friend class MarkupEditor;

    /// The checked wrap of the node types and interfaces: stops with the conversion error when T
    /// does not wrap the raw node's kind.
    template <class T>
    static MarkupDataRef checked(MarkupDataRef data) {
        if (!T::includes(data->rawMarkup().kind())) [[unlikely]] {
            concreteConversionError(data->rawMarkup(), T::typeName());
        }
        return data;
    }

    /// Replaces this value's place by a node of another tree (setters and edits).
    void setData(MarkupDataRef data) { data_ = std::move(data); }

    /// The payload of kind P, stopping with " markup wrapped unexpected " when the raw node is of
    /// another kind.
    template <class P>
    const P& payload() const MARKDOWN_LIFETIMEBOUND {
        const P* value = data_->rawMarkup().template as<P>();
        if (!value) [[unlikely]] {
            wrappedUnexpected();
        }
        return *value;
    }
    [[noreturn]] void wrappedUnexpected() const;

private:
    MarkupDataRef data_;
};

/// The edits every node type and container builds on.
class MarkupEditor {
public:
    /// A new tree whose root is a new node over `raw`.
    static MarkupDataRef makeRoot(RawMarkupRef raw) { return MarkupData::makeRoot(std::move(raw)); }

    /// Puts `newRaw` in the node's place (its tree is rebuilt along the path to a new root, with
    /// ranges not preserved) and points the node value at it.
    static void replaceSelf(Markup& node, RawMarkupRef newRaw) {
        node.setData(node.data().replacingSelf(std::move(newRaw), false));
    }

    /// Replaces the children in [lowerBound, upperBound) by `children`, keeping the node's own data
    /// and range. A range outside 0...childCount stops the program.
    static void replaceChildren(Markup& node, int64_t lowerBound, int64_t upperBound,
                                std::vector<RawMarkupRef> children);

    /// The node's own child raw nodes, in order.
    static std::vector<RawMarkupRef> childRaws(const Markup& node);
};

/// A half-open range of child indexes.
struct ChildIndexRange {
    int64_t lowerBound = 0;
    int64_t upperBound = 0;
};

/// The raw nodes of the given node values, in order (their subtrees are shared).
template <std::ranges::input_range R>
std::vector<RawMarkupRef> rawNodesOf(R&& nodes) {
    std::vector<RawMarkupRef> raws;
    if constexpr (std::ranges::sized_range<R>) {
        raws.reserve(std::ranges::size(nodes));
    }
    for (const Markup& node : nodes) {
        raws.push_back(node.raw().markup);
    }
    return raws;
}

/// The range a node built from these children inherits: from the first child's start to the last
/// child's end; absent with no children, when the first or last has no range, or when the last
/// ends before the first starts (children out of source order).
std::optional<SourceRange> inheritedSourceRange(std::span<const RawMarkupRef> children);

/// Wraps a node in the value its kind calls for. Every value's kind names its node type, so this is
/// the plain Markup wrap; `as<T>()` gives the typed value.
inline Markup makeMarkup(MarkupDataRef data) { return Markup(std::move(data)); }

/// The children of a node, in order; each iteration walks them once from the start.
class MarkupChildren {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Markup;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Markup;

        Iterator() = default;
        Iterator(MarkupDataRef parent, MarkupMetadata childMetadata, bool forward)
            : parent_(std::move(parent)), childMetadata_(childMetadata), forward_(forward) {}

        Markup operator*() const;
        Iterator& operator++();
        void operator++(int) { ++*this; }
        /// Iterators compare equal when both are at the end, or at the same child of one parent.
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.atEnd() == b.atEnd() &&
                   (a.atEnd() || a.childMetadata_.indexInParent == b.childMetadata_.indexInParent);
        }

    private:
        bool atEnd() const;
        MarkupDataRef parent_;
        MarkupMetadata childMetadata_;
        bool forward_ = true;
    };

    explicit MarkupChildren(MarkupDataRef parent, bool forward = true)
        : parent_(std::move(parent)), forward_(forward) {}

    Iterator begin() const;
    Iterator end() const { return Iterator(); }
    /// The same children from the last to the first, each with the same identity as forward.
    MarkupChildren reversed() const { return MarkupChildren(parent_, !forward_); }
    /// A sequence, not a collection: no count is promised beforehand.
    static constexpr int64_t underestimatedCount() { return 0; }

private:
    MarkupDataRef parent_;
    bool forward_;
};

}  // namespace markdown
