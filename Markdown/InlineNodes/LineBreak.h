#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class LineBreak final : public NodeType<LineBreak, RecurringInlineMarkup, MarkupKind::lineBreak> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
