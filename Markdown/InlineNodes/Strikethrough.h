// Struck-through inline content.
#pragma once

#include "Markdown/Base/Containers.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER Strikethrough final
    : public BasicContainerNode<Strikethrough, RecurringInlineMarkup, MarkupKind::strikethrough, InlineMarkup>,
      public InlineContainer<Strikethrough> {
public:
    using BasicContainerNode::BasicContainerNode;

    /// The children's joined plain text with one "~" on each side.
    using InlineContainer::plainText;
};

}  // namespace markdown
