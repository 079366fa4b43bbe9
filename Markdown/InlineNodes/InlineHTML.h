// Raw HTML inside a paragraph.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <string>
#include <string_view>

namespace markdown {

class InlineHTML final : public NodeType<InlineHTML, RecurringInlineMarkup, MarkupKind::inlineHTML> {
public:
    using NodeType::NodeType;

    explicit InlineHTML(std::string rawHTML) : NodeType(makeRoot(RawMarkupData::InlineHTML{std::move(rawHTML)})) {}

    std::string_view rawHTML() const { return payload<RawMarkupData::InlineHTML>().rawHTML; }
    /// Always rebuilds, even for an equal value; children are never carried over.
    void setRawHTML(std::string rawHTML) { replacePayload(RawMarkupData::InlineHTML{std::move(rawHTML)}, false); }

    std::string plainText() const { return std::string(rawHTML()); }
};

}  // namespace markdown
