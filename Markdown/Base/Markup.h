// Node values: small immutable handles on one node of one tree, with identity and navigation.
#pragma once

#include "Markdown/Base/MarkupData.h"
#include "Markdown/Base/RawMarkup.h"

#include <concepts>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

namespace markdown {

template <class Result>
class MarkupVisitor;
class MarkupChildren;

/// The stop of a node type's kind check: "Can't wrap a <raw data> in a <type>".
[[noreturn]] void concreteConversionError(const RawMarkup& from, std::string_view toTypeName);

/// The interface of every node value: any kind. Node types (Heading, Text, ...) and the marker
/// interfaces (BlockMarkup, InlineMarkup, ...) derive from it without adding data; a value's kind
/// says which node type it is, and `as<T>()` converts it.
class Markup {
public:
    /// Wraps a node of any kind.
    explicit Markup(MarkupDataRef data);

    /// Every kind is a Markup.
    static constexpr bool includes(MarkupKind) { return true; }
    static constexpr std::string_view typeName() { return "Markup"; }

    const MarkupData& data() const { return *data_; }
    const MarkupDataRef& dataRef() const { return data_; }
    MarkupKind kind() const { return data_->rawMarkup().kind(); }

    const AbsoluteRawMarkup& raw() const { return data_->raw(); }
    /// The raw node's parsed range.
    const std::optional<SourceRange>& range() const { return data_->rawMarkup().parsedRange(); }
    std::optional<Markup> parent() const;
    /// The topmost ancestor; the node itself when it has none.
    Markup root() const;
    int64_t indexInParent() const { return data_->indexInParent(); }
    int64_t childCount() const { return data_->rawMarkup().childCount(); }
    bool isEmpty() const { return childCount() == 0; }

    /// The child at `index`: absent at or past the child count; a negative index stops the program.
    std::optional<Markup> child(int64_t index) const;
    MarkupChildren children() const;

    /// Same tree and same pre-order position.
    bool isIdentical(const Markup& other) const { return data_->id() == other.data_->id(); }
    bool hasSameStructure(const Markup& other) const {
        return data_->rawMarkup().hasSameStructure(other.data_->rawMarkup());
    }
    /// The node as the root of a tree of its own (a root is returned unchanged).
    Markup detachedFromParent() const;

    /// Whether this value's kind is one that T wraps.
    template <class T>
    bool is() const { return T::includes(kind()); }
    /// This value as T, or absent when T does not wrap its kind.
    template <class T>
    std::optional<T> as() const {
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
    const P& payload() const {
        const P* value = data_->rawMarkup().data().template as<P>();
        if (!value) [[unlikely]] {
            wrappedUnexpected();
        }
        return *value;
    }
    [[noreturn]] void wrappedUnexpected() const;

private:
    MarkupDataRef data_;
};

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
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.atEnd() == b.atEnd() && (a.atEnd() || a.childMetadata_.indexInParent == b.childMetadata_.indexInParent); }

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
