// A block of raw HTML, kept as written.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <string>
#include <string_view>

namespace markdown {

class HTMLBlock final : public NodeType<HTMLBlock, BlockMarkup, MarkupKind::htmlBlock> {
public:
    using NodeType::NodeType;

    explicit HTMLBlock(std::string rawHTML) : NodeType(makeRoot(RawMarkupData::HTMLBlock{std::move(rawHTML)})) {}

    std::string_view rawHTML() const { return payload<RawMarkupData::HTMLBlock>().rawHTML; }
    /// Always rebuilds, even for an equal value; children are never carried over.
    void setRawHTML(std::string rawHTML) { replacePayload(RawMarkupData::HTMLBlock{std::move(rawHTML)}, false); }
};

}  // namespace markdown
