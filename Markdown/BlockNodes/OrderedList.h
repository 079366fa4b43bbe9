#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class OrderedList final : public NodeType<OrderedList, BlockMarkup, MarkupKind::orderedList> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
