// A run of plain text.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <string>
#include <string_view>

namespace markdown {

class Text final : public NodeType<Text, RecurringInlineMarkup, MarkupKind::text> {
public:
    using NodeType::NodeType;

    explicit Text(std::string string) : NodeType(makeRoot(RawMarkupData::Text{std::move(string)})) {}

    std::string_view string() const { return payload<RawMarkupData::Text>().string; }
    /// Always rebuilds, even for an equal value; children are never carried over.
    void setString(std::string string) { replacePayload(RawMarkupData::Text{std::move(string)}, false); }

    std::string plainText() const { return std::string(string()); }
};

}  // namespace markdown
