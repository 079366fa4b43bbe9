// Emphasis around inline content.
#pragma once

#include "Markdown/Base/Containers.h"

namespace markdown {

// Takes its constructors from BasicContainerNode; the using-declaration makes plainText name
// InlineContainer's version, whatever the other base may also declare.
class MARKDOWN_TEXT_OWNER Emphasis final : public BasicContainerNode<Emphasis, RecurringInlineMarkup, MarkupKind::emphasis, InlineMarkup>,
                       public InlineContainer<Emphasis> {
public:
    using BasicContainerNode::BasicContainerNode;
    using InlineContainer::plainText;
};

}  // namespace markdown
