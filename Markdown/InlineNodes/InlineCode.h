#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class InlineCode final : public NodeType<InlineCode, RecurringInlineMarkup, MarkupKind::inlineCode> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
