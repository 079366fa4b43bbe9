#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class DoxygenNote final : public NodeType<DoxygenNote, BlockMarkup, MarkupKind::doxygenNote> {
public:
    using NodeType::NodeType;
};

}  // namespace markdown
