// A run of plain text.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <string>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER Text final : public NodeType<Text, RecurringInlineMarkup, MarkupKind::text> {
public:
    using NodeType::NodeType;

    explicit Text(std::string string) : NodeType(makeRoot(RawMarkupData::Text{std::move(string)})) {}

    TextView string() const MARKDOWN_LIFETIMEBOUND { return TextView(payload<RawMarkupData::Text>().string); }
    /// Always rebuilds, even for an equal value; children are never carried over. The text is
    /// copied before the node is replaced, so it may be a view of the node's own text.
    void setString(std::string_view string) { replacePayload(RawMarkupData::Text{string}, false); }

    std::string plainText() const { return std::string(string()); }
};

}  // namespace markdown
