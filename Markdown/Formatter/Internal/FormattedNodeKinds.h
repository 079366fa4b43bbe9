// The questions about node kinds that the Markdown formatter's rules share.
#pragma once

#include "Markdown/Base/Markup.h"
#include "Markdown/Base/RawMarkup.h"

#include <cstdint>
#include <string_view>

namespace markdown::formatting {

inline bool isDoxygenCommand(MarkupKind kind) {
    switch (kind) {
        case MarkupKind::doxygenDiscussion:
        case MarkupKind::doxygenNote:
        case MarkupKind::doxygenAbstract:
        case MarkupKind::doxygenParam:
        case MarkupKind::doxygenReturns: return true;
        default: return false;
    }
}

inline bool isList(MarkupKind kind) { return kind == MarkupKind::unorderedList || kind == MarkupKind::orderedList; }

inline bool isEmphasisKind(MarkupKind kind) { return kind == MarkupKind::emphasis || kind == MarkupKind::strong; }

inline bool isInline(MarkupKind kind) {
    switch (kind) {
        case MarkupKind::inlineCode:
        case MarkupKind::customInline:
        case MarkupKind::image:
        case MarkupKind::inlineHTML:
        case MarkupKind::link:
        case MarkupKind::text:
        case MarkupKind::symbolLink:
        case MarkupKind::inlineAttributes:
        case MarkupKind::emphasis:
        case MarkupKind::lineBreak:
        case MarkupKind::softBreak:
        case MarkupKind::strong:
        case MarkupKind::strikethrough: return true;
        default: return false;
    }
}

/// The kind of a node's sibling at `index`, read from the raw tree (a sibling's node value would
/// cost a walk over the siblings before it).
inline MarkupKind siblingKind(const Markup& parent, int64_t index) { return parent.raw().markup->child(index)->kind(); }

/// The string of a text node, read from the raw tree.
inline std::string_view rawText(const RawMarkup& node) { return node.data().as<RawMarkupData::Text>()->string; }

}  // namespace markdown::formatting
