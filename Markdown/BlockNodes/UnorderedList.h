#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class UnorderedList final : public NodeType<UnorderedList, BlockMarkup, MarkupKind::unorderedList> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
