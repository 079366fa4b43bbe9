#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Document final : public NodeType<Document, BlockMarkup, MarkupKind::document> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
