// Inline content carrying an attribute text, kept unparsed.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

class MARKDOWN_TEXT_OWNER InlineAttributes final : public NodeType<InlineAttributes, InlineMarkup, MarkupKind::inlineAttributes>,
                               public InlineContainer<InlineAttributes> {
public:
    using NodeType::NodeType;
    /// The inline children's joined plain text; the attribute text takes no part.
    using InlineContainer::plainText;

    /// Only recurring inlines are accepted here; the child-list edits take any inline.
    template <RangeOf<RecurringInlineMarkup> R>
    InlineAttributes(std::string attributes, R&& children)
        : NodeType(makeRoot(RawMarkupData::InlineAttributes{std::move(attributes)},
                            rawNodesOfFamily<RecurringInlineMarkup>(std::forward<R>(children)))) {}

    explicit InlineAttributes(std::string attributes, std::initializer_list<RecurringInlineMarkup> children = {})
        : InlineAttributes(std::move(attributes), std::vector<RecurringInlineMarkup>(children)) {}

    template <class... Children>
    requires(sizeof...(Children) > 0 && (std::convertible_to<const Children&, RecurringInlineMarkup> &&
                                         ...)) explicit InlineAttributes(std::string attributes,
                                                                         const Children&... children)
        : InlineAttributes(std::move(attributes),
                           std::vector<RecurringInlineMarkup>{RecurringInlineMarkup(children)...}) {}

    TextView attributes() const MARKDOWN_LIFETIMEBOUND {
        return TextView(payload<RawMarkupData::InlineAttributes>().attributes);
    }
    /// Keeps every child, whatever its kind. Always rebuilds, even for an equal value. The text is
    /// copied before the node is replaced, so it may be a view of the node's own text.
    void setAttributes(std::string_view attributes) {
        replacePayload(RawMarkupData::InlineAttributes{attributes}, true);
    }
};

}  // namespace markdown
