#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Emphasis final : public NodeType<Emphasis, RecurringInlineMarkup, MarkupKind::emphasis> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
