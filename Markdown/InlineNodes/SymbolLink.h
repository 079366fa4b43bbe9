// A link to a symbol by name, written as a code span of two or more backticks.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER SymbolLink final : public NodeType<SymbolLink, InlineMarkup, MarkupKind::symbolLink> {
public:
    using NodeType::NodeType;

    /// An absent destination is stored as the empty text.
    explicit SymbolLink(std::optional<std::string> destination = std::nullopt)
        : NodeType(makeRoot(RawMarkupData::SymbolLink{std::move(destination).value_or("")})) {}

    std::optional<TextView> destination() const MARKDOWN_LIFETIMEBOUND {
        return optionalTextView(payload<RawMarkupData::SymbolLink>().destination.view());
    }
    /// Stores an empty text as absent (the opposite of the initializer). Always rebuilds, even for
    /// an equal value. The text is copied before the node is replaced, so it may be a view of the
    /// node's own text.
    void setDestination(std::optional<std::string_view> destination) {
        if (destination && destination->empty()) {
            destination.reset();
        }
        replacePayload(RawMarkupData::SymbolLink{destination}, false);
    }

    /// "``destination``", with an absent destination read as empty.
    std::string plainText() const { return "``" + std::string(destination().value_or("")) + "``"; }
};

}  // namespace markdown
