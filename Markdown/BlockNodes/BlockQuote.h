#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class BlockQuote final : public NodeType<BlockQuote, BlockMarkup, MarkupKind::blockQuote> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
