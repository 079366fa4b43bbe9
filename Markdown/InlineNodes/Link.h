#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Link final : public NodeType<Link, InlineMarkup, MarkupKind::link> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
