// A block quote: a container of block content.
#pragma once

#include "Markdown/Base/Containers.h"

namespace markdown {

class BlockQuote final : public BasicContainerNode<BlockQuote, BlockMarkup, MarkupKind::blockQuote, BlockMarkup>,
                         public BlockContainer<BlockQuote> {
public:
    using BasicContainerNode::BasicContainerNode;
};

}  // namespace markdown
