// A paragraph: a block of inline content.
#pragma once

#include "Markdown/Base/Containers.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER Paragraph final : public BasicContainerNode<Paragraph, BlockMarkup, MarkupKind::paragraph, InlineMarkup>,
                        public InlineContainer<Paragraph> {
public:
    using BasicContainerNode::BasicContainerNode;
};

}  // namespace markdown
