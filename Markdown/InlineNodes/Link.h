// A link: an optional destination and title around the link text.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"
#include "Markdown/InlineNodes/OptionalText.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

class MARKDOWN_TEXT_OWNER Link final : public NodeType<Link, InlineMarkup, MarkupKind::link>, public InlineContainer<Link> {
public:
    using NodeType::NodeType;
    /// The link text's plain text; destination and title take no part.
    using InlineContainer::plainText;

    /// Empty texts are stored as absent. Only recurring inlines are accepted as children here; the
    /// child-list edits take any inline.
    template <RangeOf<RecurringInlineMarkup> R>
    Link(std::optional<std::string> destination, std::optional<std::string> title, R&& children)
        : NodeType(makeRoot(RawMarkupData::Link{absentIfEmpty(std::move(destination)), absentIfEmpty(std::move(title))},
                            rawNodesOfFamily<RecurringInlineMarkup>(std::forward<R>(children)))) {}

    explicit Link(std::optional<std::string> destination = std::nullopt,
                  std::optional<std::string> title = std::nullopt,
                  std::initializer_list<RecurringInlineMarkup> children = {})
        : Link(std::move(destination), std::move(title), std::vector<RecurringInlineMarkup>(children)) {}

    /// A link without title over the given children.
    template <class... Children>
    requires(sizeof...(Children) > 0 && (std::convertible_to<const Children&, RecurringInlineMarkup> &&
                                         ...)) explicit Link(std::string destination, const Children&... children)
        : Link(std::move(destination), std::nullopt,
               std::vector<RecurringInlineMarkup>{RecurringInlineMarkup(children)...}) {}

    std::optional<TextView> destination() const MARKDOWN_LIFETIMEBOUND {
        return optionalTextView(payload<RawMarkupData::Link>().destination.view());
    }
    std::optional<TextView> title() const MARKDOWN_LIFETIMEBOUND {
        return optionalTextView(payload<RawMarkupData::Link>().title.view());
    }

    /// Both setters store an empty text as absent and always rebuild, even for an equal value.
    /// They copy the text before the node is replaced, so it may be a view of the node's own texts.
    void setDestination(std::optional<std::string_view> destination) {
        replacePayload(RawMarkupData::Link{absentIfEmpty(destination), payload<RawMarkupData::Link>().title}, true);
    }
    void setTitle(std::optional<std::string_view> title) {
        replacePayload(RawMarkupData::Link{payload<RawMarkupData::Link>().destination, absentIfEmpty(title)}, true);
    }

    /// True when the destination is present and the only child is a text canonically equivalent to
    /// it (the title is not looked at).
    bool isAutolink() const;
};

}  // namespace markdown
