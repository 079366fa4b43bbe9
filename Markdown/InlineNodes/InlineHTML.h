#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class InlineHTML final : public NodeType<InlineHTML, RecurringInlineMarkup, MarkupKind::inlineHTML> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
