// A list item: block content with an optional task-list checkbox.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/Infrastructure/LifetimeBound.h"

#include <initializer_list>
#include <optional>
#include <vector>

namespace markdown {

/// An absent checkbox marks an item that is no task item; it is a third state beside `checked`
/// and `unchecked`.
class MARKDOWN_TEXT_OWNER ListItem final : public NodeType<ListItem, BlockMarkup, MarkupKind::listItem>, public BlockContainer<ListItem> {
public:
    using NodeType::NodeType;

    template <RangeOf<BlockMarkup> R>
    ListItem(std::optional<Checkbox> checkbox, R&& children)
        : NodeType(
              makeRoot(RawMarkupData::ListItem{checkbox}, rawNodesOfFamily<BlockMarkup>(std::forward<R>(children)))) {}
    ListItem(std::optional<Checkbox> checkbox, std::initializer_list<BlockMarkup> children)
        : ListItem(checkbox, std::vector<BlockMarkup>(children)) {}
    template <class... Children>
    requires(std::convertible_to<const Children&, BlockMarkup>&&...) explicit ListItem(std::optional<Checkbox> checkbox,
                                                                                       const Children&... children)
        : ListItem(checkbox, std::vector<BlockMarkup>{BlockMarkup(children)...}) {}

    const std::optional<Checkbox>& checkbox() const MARKDOWN_LIFETIMEBOUND {
        return payload<RawMarkupData::ListItem>().checkbox;
    }
    /// Always rebuilds, even for an equal value; keeps the children.
    void setCheckbox(std::optional<Checkbox> checkbox) { replacePayload(RawMarkupData::ListItem{checkbox}, true); }
};

}  // namespace markdown
