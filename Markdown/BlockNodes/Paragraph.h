#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Paragraph final : public NodeType<Paragraph, BlockMarkup, MarkupKind::paragraph> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
