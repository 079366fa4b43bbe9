#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class Image final : public NodeType<Image, InlineMarkup, MarkupKind::image> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
