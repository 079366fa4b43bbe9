// Comparing a tree with the tree its printed form reads back as: kinds, payloads and structure;
// not ranges (nor where a directive's name and arguments stood), and not the start numbers of
// ordered lists, which the numbering option decides.
// Adjacent texts are compared joined: the parser splits text at escapes and brackets, so the same
// text may come in several pieces (empty ones included).
#pragma once

#include "Markdown/Markdown.h"

#include <string>
#include <utility>
#include <vector>

namespace markdown::fixtures {

/// A node's children with runs of adjacent texts joined into one.
inline std::vector<RawMarkupRef> joinedChildren(const RawMarkup& node) {
    std::vector<RawMarkupRef> children;
    for (const RawMarkupRef& child : node.children()) {
        if (child->kind() == MarkupKind::text && child->data().as<RawMarkupData::Text>()->string.empty()) {
            continue;
        }
        if (!children.empty() && child->kind() == MarkupKind::text && children.back()->kind() == MarkupKind::text) {
            std::string joined = children.back()->data().as<RawMarkupData::Text>()->string.str() +
                                 child->data().as<RawMarkupData::Text>()->string.str();
            children.back() = RawMarkup::create(RawMarkupData::Text{std::move(joined)}, std::nullopt);
        } else {
            children.push_back(child);
        }
    }
    return children;
}

/// A directive by its name and the text of its argument lines, without where they stood.
inline bool sameDirective(const RawMarkupData::BlockDirective& a, const RawMarkupData::BlockDirective& b) {
    if (a.name != b.name || a.arguments.segments.size() != b.arguments.segments.size()) return false;
    for (std::size_t i = 0; i < a.arguments.segments.size(); ++i) {
        if (a.arguments.segments[i].trimmedText() != b.arguments.segments[i].trimmedText()) return false;
    }
    return true;
}

inline bool sameTree(const RawMarkup& first, const RawMarkup& second) {
    std::vector<std::pair<RawMarkupRef, RawMarkupRef>> pending;
    const auto equalNodes = [](const RawMarkup& a, const RawMarkup& b) {
        if (a.kind() != b.kind()) return false;
        if (a.kind() == MarkupKind::blockDirective) {
            return sameDirective(*a.data().as<RawMarkupData::BlockDirective>(),
                                 *b.data().as<RawMarkupData::BlockDirective>());
        }
        return a.kind() == MarkupKind::orderedList || a.data() == b.data();
    };
    if (!equalNodes(first, second)) return false;
    const auto pushChildren = [&](const RawMarkup& a, const RawMarkup& b) {
        std::vector<RawMarkupRef> left = joinedChildren(a), right = joinedChildren(b);
        if (left.size() != right.size()) return false;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!equalNodes(*left[i], *right[i])) return false;
            pending.emplace_back(left[i], right[i]);
        }
        return true;
    };
    if (!pushChildren(first, second)) return false;
    while (!pending.empty()) {
        auto [a, b] = std::move(pending.back());
        pending.pop_back();
        if (!pushChildren(*a, *b)) return false;
    }
    return true;
}

inline bool sameTree(const Markup& first, const Markup& second) {
    return sameTree(*first.raw().markup, *second.raw().markup);
}

/// Whether a paragraph begins with a tag alone on its line, before a soft break: printed there, the
/// tag would begin an HTML block, so the printer writes the break as a space.
inline bool holdsLoneTagBeforeSoftBreak(const RawMarkup& root) {
    std::vector<const RawMarkup*> pending{&root};
    while (!pending.empty()) {
        const RawMarkup& node = *pending.back();
        pending.pop_back();
        if (node.kind() == MarkupKind::paragraph && node.childCount() > 1 &&
            node.child(0)->kind() == MarkupKind::inlineHTML &&
            node.child(0)->data().as<RawMarkupData::InlineHTML>()->rawHTML.view().find('\n') == std::string::npos &&
            node.child(1)->kind() == MarkupKind::softBreak) {
            return true;
        }
        for (const RawMarkupRef& child : node.children()) pending.push_back(child.get());
    }
    return false;
}

/// Whether `back`, the printed form of `document` read again, reads as its tree; where a lone tag
/// stands before a soft break, with soft breaks and spaces taken as the same.
inline bool readsBackAsTree(const Document& document, const Document& back) {
    if (holdsLoneTagBeforeSoftBreak(*document.raw().markup)) {
        return sameTree(*document.withoutSoftBreaks(), *back.withoutSoftBreaks());
    }
    return sameTree(document, back);
}

}  // namespace markdown::fixtures
