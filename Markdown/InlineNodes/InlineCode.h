// A code span.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <string>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER InlineCode final : public NodeType<InlineCode, RecurringInlineMarkup, MarkupKind::inlineCode> {
public:
    using NodeType::NodeType;

    explicit InlineCode(std::string code) : NodeType(makeRoot(RawMarkupData::InlineCode{std::move(code)})) {}

    TextView code() const MARKDOWN_LIFETIMEBOUND { return TextView(payload<RawMarkupData::InlineCode>().code); }
    /// Always rebuilds, even for an equal value; children are never carried over. The text is
    /// copied before the node is replaced, so it may be a view of the node's own text.
    void setCode(std::string_view code) { replacePayload(RawMarkupData::InlineCode{code}, false); }

    /// The code between single backticks; nothing inside is escaped.
    std::string plainText() const { return "`" + std::string(code()) + "`"; }
};

}  // namespace markdown
