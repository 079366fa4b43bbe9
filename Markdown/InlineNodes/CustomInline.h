// An inline leaf of custom text; the text cannot be changed, only replaced by a new node.
#pragma once

#include "Markdown/Base/MarkerInterfaces.h"

#include <string>

namespace markdown {

class CustomInline final : public NodeType<CustomInline, RecurringInlineMarkup, MarkupKind::customInline> {
public:
    using NodeType::NodeType;

    explicit CustomInline(std::string text) : NodeType(makeRoot(RawMarkupData::CustomInline{std::move(text)})) {}

    const std::string& text() const { return payload<RawMarkupData::CustomInline>().text; }

    std::string plainText() const { return text(); }
};

}  // namespace markdown
