// A hard line break.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <string>

namespace markdown {

class MARKDOWN_TEXT_OWNER LineBreak final : public NodeType<LineBreak, RecurringInlineMarkup, MarkupKind::lineBreak> {
public:
    using NodeType::NodeType;

    // Builds a root node of the lineBreak kind that carries no payload.
    LineBreak() : NodeType(makeRoot(RawMarkupData::withoutPayload(kKind))) {}

    // A hard break reads as a newline, while SoftBreak reads as a space.
    std::string plainText() const { return "\n"; }
};

}  // namespace markdown
