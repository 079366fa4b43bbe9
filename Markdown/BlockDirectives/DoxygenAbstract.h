#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class DoxygenAbstract final : public NodeType<DoxygenAbstract, BlockMarkup, MarkupKind::doxygenAbstract> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
