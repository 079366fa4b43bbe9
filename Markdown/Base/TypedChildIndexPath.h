// A path of child indexes from a node to one of its descendants, each step optionally checking
// the kind of node it reaches.
#pragma once

#include "Markdown/Base/RawMarkupData.h"
#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/LifetimeBound.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace markdown {

class TypedChildIndexPath {
public:
    struct Element {
        int64_t index = 0;
        /// When present, the child at this step must be exactly of this kind.
        std::optional<MarkupKind> expectedType;

        /// A step that expects node type T (`Element::of<Paragraph>(0)`).
        template <class T>
        static Element of(int64_t index) {
            return Element{index, T::kKind};
        }
    };

    TypedChildIndexPath() = default;
    TypedChildIndexPath(std::initializer_list<Element> elements) : elements_(elements) {}
    explicit TypedChildIndexPath(std::vector<Element> elements) : elements_(std::move(elements)) {}

    const std::vector<Element>& elements() const MARKDOWN_LIFETIMEBOUND { return elements_; }
    int64_t size() const { return static_cast<int64_t>(elements_.size()); }
    bool empty() const { return elements_.empty(); }
    /// The element at 0 <= position < size(); any other position stops the program.
    const Element& operator[](int64_t position) const MARKDOWN_LIFETIMEBOUND {
        precondition(position >= 0 && position < size(), "Path position out of range");
        return elements_[static_cast<std::size_t>(position)];
    }
    /// The elements from `from` up to, not including, `to` (0 <= from <= to <= size()).
    TypedChildIndexPath subPath(int64_t from, int64_t to) const {
        precondition(from >= 0 && from <= to && to <= size(), "Path range out of range");
        return TypedChildIndexPath(std::vector<Element>(elements_.begin() + from, elements_.begin() + to));
    }
    auto begin() const { return elements_.begin(); }
    auto end() const { return elements_.end(); }

private:
    std::vector<Element> elements_;
};

}  // namespace markdown
