// Raw HTML inside a paragraph.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <string>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER InlineHTML final : public NodeType<InlineHTML, RecurringInlineMarkup, MarkupKind::inlineHTML> {
public:
    using NodeType::NodeType;

    explicit InlineHTML(std::string rawHTML) : NodeType(makeRoot(RawMarkupData::InlineHTML{std::move(rawHTML)})) {}

    TextView rawHTML() const MARKDOWN_LIFETIMEBOUND { return TextView(payload<RawMarkupData::InlineHTML>().rawHTML); }
    /// Always rebuilds, even for an equal value; children are never carried over. The text is
    /// copied before the node is replaced, so it may be a view of the node's own text.
    void setRawHTML(std::string_view rawHTML) { replacePayload(RawMarkupData::InlineHTML{rawHTML}, false); }

    std::string plainText() const { return std::string(rawHTML()); }
};

}  // namespace markdown
