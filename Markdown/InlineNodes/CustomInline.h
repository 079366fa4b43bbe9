// An inline leaf of custom text; the text cannot be changed, only replaced by a new node.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/TextView.h"

#include <string>
#include <string_view>

namespace markdown {

class MARKDOWN_TEXT_OWNER CustomInline final : public NodeType<CustomInline, RecurringInlineMarkup, MarkupKind::customInline> {
public:
    using NodeType::NodeType;

    explicit CustomInline(std::string text) : NodeType(makeRoot(RawMarkupData::CustomInline{std::move(text)})) {}

    TextView text() const MARKDOWN_LIFETIMEBOUND { return TextView(payload<RawMarkupData::CustomInline>().text); }

    std::string plainText() const { return std::string(text()); }
};

}  // namespace markdown
