#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class CustomInline final : public NodeType<CustomInline, RecurringInlineMarkup, MarkupKind::customInline> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
