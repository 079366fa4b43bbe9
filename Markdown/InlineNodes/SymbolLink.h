#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class SymbolLink final : public NodeType<SymbolLink, InlineMarkup, MarkupKind::symbolLink> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
