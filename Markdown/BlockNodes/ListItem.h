#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class ListItem final : public NodeType<ListItem, BlockMarkup, MarkupKind::listItem> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
