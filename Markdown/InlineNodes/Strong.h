// Strong emphasis around inline content.
#pragma once

#include "Markdown/Base/Containers.h"

namespace markdown {

// Takes its constructors from BasicContainerNode; the using-declaration makes plainText name
// InlineContainer's version, whatever the other base may also declare.
class MARKDOWN_TEXT_OWNER Strong final : public BasicContainerNode<Strong, RecurringInlineMarkup, MarkupKind::strong, InlineMarkup>,
                     public InlineContainer<Strong> {
public:
    using BasicContainerNode::BasicContainerNode;
    using InlineContainer::plainText;
};

}  // namespace markdown
