#include "Markdown/Base/PlainText.h"

#include "Markdown/Base/MarkerInterfaces.h"

#include <variant>
#include <vector>

namespace markdown {

std::string PlainTextConvertibleMarkup::plainText() const { return plainTextOf(*this); }

std::string plainTextOf(const Markup& node) {
    std::string text;
    // Pending work in reverse order: a node to expand, or a closing text to append.
    std::vector<std::variant<const RawMarkup*, const char*>> pending{&node.data().rawMarkup()};
    const auto pushInlineChildren = [&pending](const RawMarkup& raw) {
        const auto children = raw.children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (InlineMarkup::includes((*child)->kind())) {
                pending.emplace_back(child->get());
            }
        }
    };
    while (!pending.empty()) {
        const auto item = pending.back();
        pending.pop_back();
        if (const char* const* closing = std::get_if<const char*>(&item)) {
            text += *closing;
            continue;
        }
        const RawMarkup& raw = *std::get<const RawMarkup*>(item);
        const RawMarkupData& data = raw.data();
        switch (raw.kind()) {
            case MarkupKind::text: text += data.as<RawMarkupData::Text>()->string; break;
            case MarkupKind::inlineHTML: text += data.as<RawMarkupData::InlineHTML>()->rawHTML; break;
            case MarkupKind::customInline: text += data.as<RawMarkupData::CustomInline>()->text; break;
            case MarkupKind::inlineCode:
                text += '`';
                text += data.as<RawMarkupData::InlineCode>()->code;
                text += '`';
                break;
            case MarkupKind::symbolLink:
                text += "``";
                text += data.as<RawMarkupData::SymbolLink>()->destination.value_or("");
                text += "``";
                break;
            case MarkupKind::lineBreak: text += '\n'; break;
            case MarkupKind::softBreak: text += ' '; break;
            case MarkupKind::strikethrough:
                text += '~';
                pending.emplace_back("~");
                pushInlineChildren(raw);
                break;
            default: pushInlineChildren(raw); break;
        }
    }
    return text;
}

}  // namespace markdown
