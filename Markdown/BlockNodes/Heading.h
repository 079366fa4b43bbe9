// A heading: a level and inline content.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/Infrastructure/FatalError.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace markdown {

/// The level is stored as given. The initializers accept any level, 0 and negative ones included
/// (a parser reports what it read); only `setLevel` insists on a level of at least 1. Anything that
/// indexes, repeats or allocates by the level must clamp it first.
class MARKDOWN_TEXT_OWNER Heading final : public NodeType<Heading, BlockMarkup, MarkupKind::heading>, public InlineContainer<Heading> {
public:
    using NodeType::NodeType;

    template <RangeOf<InlineMarkup> R>
    Heading(int64_t level, R&& children)
        : NodeType(makeRoot(RawMarkupData::Heading{level}, rawNodesOfFamily<InlineMarkup>(std::forward<R>(children)))) {
    }
    Heading(int64_t level, std::initializer_list<InlineMarkup> children)
        : Heading(level, std::vector<InlineMarkup>(children)) {}
    template <class... Children>
    requires(std::convertible_to<const Children&, InlineMarkup>&&...) explicit Heading(int64_t level,
                                                                                       const Children&... children)
        : Heading(level, std::vector<InlineMarkup>{InlineMarkup(children)...}) {}

    int64_t level() const { return payload<RawMarkupData::Heading>().level; }
    /// A level below 1 stops the program. Setting the present level does nothing at all: the node
    /// keeps its tree, identity and range.
    void setLevel(int64_t level) {
        precondition(level >= 1, "A heading level must be at least 1");
        if (level == this->level()) {
            return;
        }
        replacePayload(RawMarkupData::Heading{level}, true);
    }
};

}  // namespace markdown
