// The root of every parsed tree: a block container without payload.
#pragma once

#include "Markdown/Base/Containers.h"

namespace markdown {

class Document final : public BasicContainerNode<Document, BlockMarkup, MarkupKind::document, BlockMarkup>,
                       public BlockContainer<Document> {
public:
    using BasicContainerNode::BasicContainerNode;
};

}  // namespace markdown
