#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class HTMLBlock final : public NodeType<HTMLBlock, BlockMarkup, MarkupKind::htmlBlock> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
