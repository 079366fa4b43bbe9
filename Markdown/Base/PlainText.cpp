/*
 * Flattens a markup node into plain text by walking its raw tree with an explicit stack instead of
 * recursion. Each popped entry is either a raw node, which appends its own text or pushes its
 * inline children, or a closing string. A strikethrough pushes its closing string before its
 * children, so that string is appended only after all of them.
 */
#include "Markdown/Base/PlainText.h"

#include "Markdown/Base/MarkerInterfaces.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace markdown {

std::string PlainTextConvertibleMarkup::plainText() const { return plainTextOf(*this); }

std::string plainTextOf(const Markup& node) {
    std::string text;
    // Pending work in reverse order: a node to expand, or a closing text to append.
    std::vector<std::variant<const RawMarkup*, const char*>> pending{&node.data().rawMarkup()};
    // Pushes only the inline children, then reverses the newly pushed part so the first child is
    // on top and is popped first. For example, children A, B are pushed as A, B and become B, A,
    // so A's text comes before B's.
    const auto pushInlineChildren = [&pending](const RawMarkup& raw) {
        const std::size_t first = pending.size();
        for (const RawMarkupRef& child : raw.children()) {
            if (InlineMarkup::includes(child->kind())) {
                pending.emplace_back(child.get());
            }
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    };
    while (!pending.empty()) {
        const auto item = pending.back();
        pending.pop_back();
        if (const char* const* closing = std::get_if<const char*>(&item)) {
            text += *closing;
            continue;
        }
        const RawMarkup& raw = *std::get<const RawMarkup*>(item);
        switch (raw.kind()) {
            case MarkupKind::text: text += raw.as<RawMarkupData::Text>()->string; break;
            case MarkupKind::inlineHTML: text += raw.as<RawMarkupData::InlineHTML>()->rawHTML; break;
            case MarkupKind::customInline: text += raw.as<RawMarkupData::CustomInline>()->text; break;
            case MarkupKind::inlineCode:
                text += '`';
                text += raw.as<RawMarkupData::InlineCode>()->code;
                text += '`';
                break;
            case MarkupKind::symbolLink:
                text += "``";
                text += raw.as<RawMarkupData::SymbolLink>()->destination.view().value_or("");
                text += "``";
                break;
            case MarkupKind::lineBreak: text += '\n'; break;
            case MarkupKind::softBreak: text += ' '; break;
            case MarkupKind::strikethrough:
                text += '~';
                // Pushed below the children, so it is popped after every child's text. A
                // strikethrough over the text "x" gives "~x~".
                pending.emplace_back("~");
                pushInlineChildren(raw);
                break;
            // Any other kind adds nothing of its own. Only its inline children contribute; block
            // children are skipped.
            default: pushInlineChildren(raw); break;
        }
    }
    return text;
}

}  // namespace markdown
