// A thematic break (a horizontal rule): no payload, no children.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER ThematicBreak final : public NodeType<ThematicBreak, BlockMarkup, MarkupKind::thematicBreak> {
public:
    using NodeType::NodeType;

    ThematicBreak() : NodeType(makeRoot(RawMarkupData::withoutPayload(kKind))) {}
};

}  // namespace markdown
