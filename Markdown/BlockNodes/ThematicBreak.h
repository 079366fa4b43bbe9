#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class ThematicBreak final : public NodeType<ThematicBreak, BlockMarkup, MarkupKind::thematicBreak> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
