// A block directive: "@Name(arguments) { ... }", with its block children.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/Base/DirectiveArgumentText.h"
#include "Markdown/Infrastructure/LifetimeBound.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

class MARKDOWN_TEXT_OWNER BlockDirective final : public NodeType<BlockDirective, BlockMarkup, MarkupKind::blockDirective>,
                             public BlockContainer<BlockDirective> {
public:
    using NodeType::NodeType;

    /// A directive without name location or range. The argument text is cut into one segment per
    /// line (see argumentTextByLines); an absent one gives no segments.
    template <RangeOf<BlockMarkup> R>
    BlockDirective(std::string name, std::optional<std::string_view> argumentText, R&& children)
        : NodeType(
              makeRoot(RawMarkupData::BlockDirective{std::move(name), std::nullopt, argumentTextByLines(argumentText)},
                       rawNodesOfFamily<BlockMarkup>(std::forward<R>(children)))) {}

    explicit BlockDirective(std::string name, std::optional<std::string_view> argumentText = std::nullopt,
                            std::initializer_list<BlockMarkup> children = {})
        : BlockDirective(std::move(name), argumentText, std::vector<BlockMarkup>(children)) {}

    template <class... Children>
    requires(sizeof...(Children) > 0 && (std::convertible_to<const Children&, BlockMarkup> && ...))
        BlockDirective(std::string name, std::optional<std::string_view> argumentText, const Children&... children)
        : BlockDirective(std::move(name), argumentText, std::vector<BlockMarkup>{BlockMarkup(children)...}) {}

    /// The name as written, without the at sign.
    const std::string& name() const MARKDOWN_LIFETIMEBOUND { return payload<RawMarkupData::BlockDirective>().name; }
    /// Drops the name location. Always rebuilds, even for an equal value. The name is copied before
    /// the node is replaced, so it may be a view of the node's own name.
    void setName(std::string_view name) {
        replacePayload(RawMarkupData::BlockDirective{std::string(name), std::nullopt, argumentText()}, true);
    }

    const DirectiveArgumentText& argumentText() const MARKDOWN_LIFETIMEBOUND {
        return payload<RawMarkupData::BlockDirective>().arguments;
    }
    /// Drops the name location too. Always rebuilds, even for an equal value.
    void setArgumentText(DirectiveArgumentText argumentText) {
        replacePayload(RawMarkupData::BlockDirective{name(), std::nullopt, std::move(argumentText)}, true);
    }

    /// Where the name's first character stands; present only for parsed directives.
    const std::optional<SourceLocation>& nameLocation() const MARKDOWN_LIFETIMEBOUND {
        return payload<RawMarkupData::BlockDirective>().nameLocation;
    }
    /// From the name location over the name's UTF-8 bytes, on the same line; absent without a
    /// name location.
    std::optional<SourceRange> nameRange() const;

    /// One segment per line of `text`, each parsed from its start and without range. A line ends
    /// at a character (grapheme cluster, so CR LF is one) whose first scalar is LF, VT, FF, CR,
    /// NEL, LINE SEPARATOR or PARAGRAPH SEPARATOR; empty lines count, so a text ending in a break
    /// has an empty last segment and the empty text has one empty segment. Absent gives none.
    static DirectiveArgumentText argumentTextByLines(std::optional<std::string_view> text);
};

}  // namespace markdown
