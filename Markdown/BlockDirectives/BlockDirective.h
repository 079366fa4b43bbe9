#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class BlockDirective final : public NodeType<BlockDirective, BlockMarkup, MarkupKind::blockDirective> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
