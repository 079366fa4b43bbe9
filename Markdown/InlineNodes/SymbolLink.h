// A link to a symbol by name, written as a code span of two or more backticks.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

class SymbolLink final : public NodeType<SymbolLink, InlineMarkup, MarkupKind::symbolLink> {
public:
    using NodeType::NodeType;

    /// An absent destination is stored as the empty text.
    explicit SymbolLink(std::optional<std::string> destination = std::nullopt)
        : NodeType(makeRoot(RawMarkupData::SymbolLink{std::move(destination).value_or("")})) {}

    std::optional<std::string_view> destination() const {
        return payload<RawMarkupData::SymbolLink>().destination.view();
    }
    /// Stores an empty text as absent (the opposite of the initializer). Always rebuilds, even for
    /// an equal value.
    void setDestination(std::optional<std::string> destination) {
        if (destination && destination->empty()) {
            destination.reset();
        }
        replacePayload(RawMarkupData::SymbolLink{std::move(destination)}, false);
    }

    /// "``destination``", with an absent destination read as empty.
    std::string plainText() const { return "``" + std::string(destination().value_or("")) + "``"; }
};

}  // namespace markdown
