#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Strong final : public NodeType<Strong, RecurringInlineMarkup, MarkupKind::strong> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
