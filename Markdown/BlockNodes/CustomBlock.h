#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class CustomBlock final : public NodeType<CustomBlock, BlockMarkup, MarkupKind::customBlock> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
