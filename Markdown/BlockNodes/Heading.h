#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Heading final : public NodeType<Heading, BlockMarkup, MarkupKind::heading> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
