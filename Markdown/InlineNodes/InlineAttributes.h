#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class InlineAttributes final : public NodeType<InlineAttributes, InlineMarkup, MarkupKind::inlineAttributes> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
