// An image: an optional source and title around the image description.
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

class MARKDOWN_TEXT_OWNER Image final : public NodeType<Image, InlineMarkup, MarkupKind::image>, public InlineContainer<Image> {
public:
    using NodeType::NodeType;
    /// The description's plain text; source and title take no part.
    using InlineContainer::plainText;

    /// Empty texts are stored as absent. Only recurring inlines are accepted as children here; the
    /// child-list edits take any inline.
    template <RangeOf<RecurringInlineMarkup> R>
    Image(std::optional<std::string> source, std::optional<std::string> title, R&& children)
        : NodeType(makeRoot(RawMarkupData::Image{absentIfEmpty(std::move(source)), absentIfEmpty(std::move(title))},
                            rawNodesOfFamily<RecurringInlineMarkup>(std::forward<R>(children)))) {}

    explicit Image(std::optional<std::string> source = std::nullopt, std::optional<std::string> title = std::nullopt,
                   std::initializer_list<RecurringInlineMarkup> children = {})
        : Image(std::move(source), std::move(title), std::vector<RecurringInlineMarkup>(children)) {}

    template <class... Children>
    requires(sizeof...(Children) > 0 && (std::convertible_to<const Children&, RecurringInlineMarkup> && ...))
        Image(std::optional<std::string> source, std::optional<std::string> title, const Children&... children)
        : Image(std::move(source), std::move(title),
                std::vector<RecurringInlineMarkup>{RecurringInlineMarkup(children)...}) {}

    std::optional<TextView> source() const MARKDOWN_LIFETIMEBOUND {
        return optionalTextView(payload<RawMarkupData::Image>().source.view());
    }
    std::optional<TextView> title() const MARKDOWN_LIFETIMEBOUND {
        return optionalTextView(payload<RawMarkupData::Image>().title.view());
    }

    /// Both setters do nothing when the value equals the current one (canonical equivalence);
    /// otherwise they store an empty text as absent and rebuild. The comparison comes first, so an
    /// empty text given for an absent value still rebuilds. They copy the text before the node is
    /// replaced, so it may be a view of the node's own texts.
    void setSource(std::optional<std::string_view> source) {
        if (equivalentOptionalText(this->source(), source)) {
            return;
        }
        replacePayload(RawMarkupData::Image{absentIfEmpty(source), payload<RawMarkupData::Image>().title}, true);
    }
    void setTitle(std::optional<std::string_view> title) {
        if (equivalentOptionalText(this->title(), title)) {
            return;
        }
        replacePayload(RawMarkupData::Image{payload<RawMarkupData::Image>().source, absentIfEmpty(title)}, true);
    }
};

}  // namespace markdown
