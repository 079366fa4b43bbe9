// A block quote: a container of block content.
#pragma once

#include "Markdown/Base/Containers.h"
#include "Markdown/BlockNodes/AsideTagRequirement.h"

#include <optional>
#include <string>

namespace markdown {

class MARKDOWN_TEXT_OWNER BlockQuote final : public BasicContainerNode<BlockQuote, BlockMarkup, MarkupKind::blockQuote, BlockMarkup>,
                         public BlockContainer<BlockQuote> {
public:
    using BasicContainerNode::BasicContainerNode;

    struct AsideTag;
    /// The tag of "> Tag: text" and this block quote rebuilt without it, in a new copy of its tree
    /// (see Asides/AsideTag.cpp); nothing when the first paragraph does not begin with a text
    /// holding a colon, or the tag breaks the requirement.
    std::optional<AsideTag> parseAsideTag(AsideTagRequirement tagRequirement) const;
};

struct BlockQuote::AsideTag {
    /// The text before the first colon, unchanged.
    std::string tag;
    BlockQuote newBlockQuote;
};

}  // namespace markdown
