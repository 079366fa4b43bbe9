#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class DoxygenDiscussion final : public NodeType<DoxygenDiscussion, BlockMarkup, MarkupKind::doxygenDiscussion> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
