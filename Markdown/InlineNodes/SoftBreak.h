#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class SoftBreak final : public NodeType<SoftBreak, RecurringInlineMarkup, MarkupKind::softBreak> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
