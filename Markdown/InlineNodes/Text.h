#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Text final : public NodeType<Text, RecurringInlineMarkup, MarkupKind::text> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
