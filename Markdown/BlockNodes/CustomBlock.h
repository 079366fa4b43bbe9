// A block of custom content: a plain container of block nodes without payload.
#pragma once

#include "Markdown/Base/Containers.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER CustomBlock final : public BasicContainerNode<CustomBlock, BlockMarkup, MarkupKind::customBlock, BlockMarkup>,
                          public BlockContainer<CustomBlock> {
public:
    using BasicContainerNode::BasicContainerNode;
};

}  // namespace markdown
