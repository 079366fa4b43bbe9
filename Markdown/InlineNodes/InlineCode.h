// A code span.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <string>
#include <string_view>

namespace markdown {

class InlineCode final : public NodeType<InlineCode, RecurringInlineMarkup, MarkupKind::inlineCode> {
public:
    using NodeType::NodeType;

    explicit InlineCode(std::string code) : NodeType(makeRoot(RawMarkupData::InlineCode{std::move(code)})) {}

    std::string_view code() const { return payload<RawMarkupData::InlineCode>().code; }
    /// Always rebuilds, even for an equal value; children are never carried over.
    void setCode(std::string code) { replacePayload(RawMarkupData::InlineCode{std::move(code)}, false); }

    /// The code between single backticks; nothing inside is escaped.
    std::string plainText() const { return "`" + std::string(code()) + "`"; }
};

}  // namespace markdown
