#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class DoxygenParameter final : public NodeType<DoxygenParameter, BlockMarkup, MarkupKind::doxygenParam> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
