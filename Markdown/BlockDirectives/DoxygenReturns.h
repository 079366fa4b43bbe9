#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class DoxygenReturns final : public NodeType<DoxygenReturns, BlockMarkup, MarkupKind::doxygenReturns> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
