// A block of raw HTML, kept as written.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <string>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER HTMLBlock final : public NodeType<HTMLBlock, BlockMarkup, MarkupKind::htmlBlock> {
public:
    using NodeType::NodeType;

    explicit HTMLBlock(std::string rawHTML) : NodeType(makeRoot(RawMarkupData::HTMLBlock{std::move(rawHTML)})) {}

    TextView rawHTML() const MARKDOWN_LIFETIMEBOUND { return TextView(payload<RawMarkupData::HTMLBlock>().rawHTML); }
    /// Always rebuilds, even for an equal value; children are never carried over. The text is
    /// copied before the node is replaced, so it may be a view of the node's own text.
    void setRawHTML(std::string_view rawHTML) { replacePayload(RawMarkupData::HTMLBlock{rawHTML}, false); }
};

}  // namespace markdown
