/*
 * Implements node values over shared MarkupData. Navigation follows the data's parent chain or
 * wraps MarkupData::childOf. Edits build a new raw node and hand it to replacingSelf, which
 * rebuilds the tree up to a new root. Child iteration tracks each child's pre-order childId and
 * moves it by the raw nodes' subtree counts, so forward and reversed walks give a child the same
 * identity. The fatal errors name the node's description and the raw data it holds.
 */
#include "Markdown/Base/Markup.h"

#include "Markdown/Infrastructure/FatalError.h"

namespace markdown {

void concreteConversionError(const RawMarkup& from, std::string_view toTypeName) {
    fatalError("Can't wrap a " + from.data().description() + " in a " + std::string(toTypeName));
}

Markup::Markup(MarkupDataRef data) : data_(std::move(data)) {
    precondition(data_ != nullptr, "A node value needs its data");
}

OptionalNode<Markup> Markup::parent() const {
    if (!data_->parent()) {
        return std::nullopt;
    }
    return Markup(data_->parent());
}

Markup Markup::root() const {
    // Steps through pointers to the parent refs rather than copying each shared pointer, so only
    // the found root is copied into the result.
    const MarkupDataRef* current = &data_;
    while ((*current)->parent()) {
        current = &(*current)->parent();
    }
    return Markup(*current);
}

OptionalNode<Markup> Markup::child(int64_t index) const {
    precondition(index >= 0, "Child index must not be negative");
    // An index at or past the count gives absent rather than stopping; only a negative index is a
    // precondition failure.
    if (index >= data_->rawMarkup().childCount()) {
        return std::nullopt;
    }
    return Markup(MarkupData::childOf(data_, index));
}

OptionalNode<Markup> Markup::child(const TypedChildIndexPath& path) const {
    Markup current = *this;
    for (const TypedChildIndexPath::Element& element : path) {
        OptionalNode<Markup> next = current.child(element.index);
        // An element with no expected type accepts a child of any kind; a missing child or a kind
        // mismatch ends the walk as absent.
        if (!next || (element.expectedType && next->kind() != *element.expectedType)) {
            return std::nullopt;
        }
        current = std::move(*next);
    }
    return current;
}

Markup Markup::withUncheckedRawChildren(std::vector<RawMarkupRef> children) const {
    const RawMarkup& raw = data_->rawMarkup();
    return Markup(data_->replacingSelf(RawMarkup::create(raw.data(), raw.parsedRange(), std::move(children)), false));
}

void MarkupEditor::replaceChildren(Markup& node, int64_t lowerBound, int64_t upperBound,
                                   std::vector<RawMarkupRef> children) {
    const RawMarkup& raw = node.data().rawMarkup();
    precondition(lowerBound >= 0 && lowerBound <= upperBound && upperBound <= raw.childCount(),
                 "Child index range out of bounds");
    std::vector<RawMarkupRef> list;
    // The new count is the old one, minus the removed span, plus the incoming ones: 5 children
    // with [1,3) replaced by 4 reserves 5 - 2 + 4 = 7.
    list.reserve(static_cast<std::size_t>(raw.childCount() - (upperBound - lowerBound)) + children.size());
    int64_t index = 0;
    for (const RawMarkupRef& child : raw.children()) {
        // The incoming children go in just before the child at lowerBound, so an empty span
        // (lowerBound == upperBound) inserts without removing.
        if (index == lowerBound) {
            for (RawMarkupRef& incoming : children) {
                list.push_back(std::move(incoming));
            }
        }
        if (index < lowerBound || index >= upperBound) {
            list.push_back(child);
        }
        ++index;
    }
    // The loop never sees an index equal to the child count, so appending after the last child (3
    // children, bounds 3 and 3) is handled here.
    if (lowerBound == raw.childCount()) {
        for (RawMarkupRef& incoming : children) {
            list.push_back(std::move(incoming));
        }
    }
    replaceSelf(node, RawMarkup::create(raw.data(), raw.parsedRange(), std::move(list)));
}

std::vector<RawMarkupRef> MarkupEditor::childRaws(const Markup& node) {
    return node.data().rawMarkup().children().toVector();
}

std::optional<SourceRange> inheritedSourceRange(std::span<const RawMarkupRef> children) {
    if (children.empty()) {
        return std::nullopt;
    }
    const std::optional<SourceRange> first = children.front()->parsedRange();
    const std::optional<SourceRange> last = children.back()->parsedRange();
    // With first at 10..20 and last at 30..40 the result is 10..40; a last child ending before the
    // first starts gives absent.
    if (!first || !last || last->end() < first->start()) {
        return std::nullopt;
    }
    return SourceRange(first->start(), last->end());
}

MarkupChildren Markup::children() const { return MarkupChildren(data_); }

Markup Markup::detachedFromParent() const {
    // The root of a tree has childId 0 in pre-order, so it is already detached and is returned as
    // it is.
    if (data_->id().childId == 0) {
        return *this;
    }
    return Markup(MarkupData::makeRoot(data_->raw().markup));
}

std::string Markup::description() const {
    return std::string(nodeTypeName(kind())) + "(rootId: " + std::to_string(data_->id().rootId) +
           ", childId: " + std::to_string(data_->id().childId) + ")";
}

void Markup::wrappedUnexpected() const {
    const MarkupMetadata& metadata = data_->raw().metadata;
    fatalError(description() + " markup wrapped unexpected " + data_->rawMarkup().data().description() +
               " (rootId: " + std::to_string(metadata.id.rootId) + ", childId: " + std::to_string(metadata.id.childId) +
               ", indexInParent: " + std::to_string(metadata.indexInParent) + ")");
}

MarkupChildren::Iterator MarkupChildren::begin() const {
    const MarkupData& parent = *parent_;
    const RawMarkup& raw = parent.rawMarkup();
    if (forward_) {
        // In pre-order the first child comes right after its parent: its childId is the parent's
        // plus one, and its index is 0.
        return Iterator(parent_, {{parent.id().rootId, parent.id().childId + 1}, 0}, true);
    }
    // One past the last position of the parent's subtree; each step first moves back over the child.
    return Iterator(parent_, {{parent.id().rootId, parent.id().childId + raw.subtreeCount()}, raw.childCount() - 1},
                    false);
}

bool MarkupChildren::Iterator::atEnd() const {
    if (!parent_) {
        return true;
    }
    const int64_t index = childMetadata_.indexInParent;
    // The index passes the last child going forward or reaches -1 going backward; both count as
    // the end, as does a default iterator with no parent.
    return index < 0 || index >= parent_->rawMarkup().childCount();
}

Markup MarkupChildren::Iterator::operator*() const {
    const RawMarkupRef& child = parent_->rawMarkup().child(childMetadata_.indexInParent);
    MarkupMetadata metadata = childMetadata_;
    if (!forward_) {
        // Going backward the stored id is one past this child's subtree. With the parent at 0 and
        // a subtree count of 4 (children at 1 and 2, the second with a child at 3), the start is
        // 4, and the last child gets 4 - 2 = 2.
        metadata.id.childId -= child->subtreeCount();
    }
    return Markup(std::make_shared<const MarkupData>(child, metadata, parent_));
}

MarkupChildren::Iterator& MarkupChildren::Iterator::operator++() {
    const RawMarkupRef& child = parent_->rawMarkup().child(childMetadata_.indexInParent);
    if (forward_) {
        // Moving past the whole subtree of this child reaches the next sibling's pre-order id:
        // from 1 past a subtree of 1 comes 2.
        childMetadata_.id.childId += child->subtreeCount();
        childMetadata_.indexInParent += 1;
    } else {
        childMetadata_.id.childId -= child->subtreeCount();
        childMetadata_.indexInParent -= 1;
    }
    return *this;
}

}  // namespace markdown
