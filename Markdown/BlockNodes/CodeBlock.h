#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class CodeBlock final : public NodeType<CodeBlock, BlockMarkup, MarkupKind::codeBlock> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
