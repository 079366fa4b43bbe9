#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Strikethrough final : public NodeType<Strikethrough, RecurringInlineMarkup, MarkupKind::strikethrough> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
