// A line ending inside a paragraph that is not a hard break.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <string>

namespace markdown {

class MARKDOWN_TEXT_OWNER SoftBreak final : public NodeType<SoftBreak, RecurringInlineMarkup, MarkupKind::softBreak> {
public:
    using NodeType::NodeType;

    SoftBreak() : NodeType(makeRoot(RawMarkupData::withoutPayload(kKind))) {}

    std::string plainText() const { return " "; }
};

}  // namespace markdown
