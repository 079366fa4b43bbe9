// A thematic break (a horizontal rule): no payload, no children.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class ThematicBreak final : public NodeType<ThematicBreak, BlockMarkup, MarkupKind::thematicBreak> {
public:
    using NodeType::NodeType;

    ThematicBreak() : NodeType(makeRoot(RawMarkupData::withoutPayload(kKind))) {}
};

}  // namespace markdown
