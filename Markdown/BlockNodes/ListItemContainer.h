// The shape the two list types share: built from list items, with item-list edits.
#pragma once

#include "Markdown/BlockNodes/ListItem.h"

#include <initializer_list>
#include <vector>

namespace markdown {

/// The base of OrderedList and UnorderedList (kind K). Lists built here never have a range; an
/// ordered list starts at 1.
template <class Self, MarkupKind K>
class ListItemContainer : public NodeType<Self, BlockMarkup, K> {
    using Node = NodeType<Self, BlockMarkup, K>;

public:
    using Node::Node;

    ListItemContainer() : ListItemContainer(std::vector<ListItem>{}) {}
    template <RangeOf<ListItem> R>
    explicit ListItemContainer(R&& items)
        : Node(Node::makeRoot(initialData(), rawNodesOfFamily<ListItem>(std::forward<R>(items)))) {}
    ListItemContainer(std::initializer_list<ListItem> items) : ListItemContainer(std::vector<ListItem>(items)) {}
    template <class... Items>
    requires(sizeof...(Items) > 0 &&
             (std::convertible_to<const Items&, ListItem> && ...)) explicit ListItemContainer(const Items&... items)
        : ListItemContainer(std::vector<ListItem>{ListItem(items)...}) {}

    /// The children as list items, converted when reached; a child that is no list item stops the
    /// program there.
    TypedChildren<ListItem> listItems() const { return TypedChildren<ListItem>(this->children()); }

    template <RangeOf<ListItem> R>
    void setListItems(R&& items) {
        replaceItemsInRange({0, this->childCount()}, std::forward<R>(items));
    }
    void setListItems(std::initializer_list<ListItem> items) { setListItems(std::vector<ListItem>(items)); }

    /// The container edit: the list keeps its own data (an ordered list its start index) and range.
    template <RangeOf<ListItem> R>
    void replaceItemsInRange(ChildIndexRange range, R&& items) {
        replaceChildrenOf<ListItem>(self(), range, std::forward<R>(items));
    }
    void replaceItemsInRange(ChildIndexRange range, std::initializer_list<ListItem> items) {
        replaceItemsInRange(range, std::vector<ListItem>(items));
    }

    void appendItem(const ListItem& item) { replaceItemsInRange({this->childCount(), this->childCount()}, {item}); }

private:
    static RawMarkupData initialData() {
        if constexpr (K == MarkupKind::orderedList) {
            return RawMarkupData::OrderedList{1};
        } else {
            return RawMarkupData::withoutPayload(K);
        }
    }
    Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace markdown
