/*
 * Turns markup into plain strings and finds footnote-definition lines in the source. text joins
 * leaf texts with a per-kind separator, using a stack of Joining frames so deep trees need no
 * recursion, and drops empty parts so separators never pile up. unsupportedFootnoteDefinitions
 * returns each source line shaped like "[^label]:". footnoteDefinitionsNoBlockShows keeps only
 * those lines whose parser lines lie in no span of a non-container block of the parsed document.
 * Source lines are mapped to parser lines by counting line endings the way the parser does.
 */
#include "assistant/render/MarkdownPlainTextRenderer.h"

#include "assistant/render/MarkdownSourceLines.h"

#include "Markdown/BlockNodes/CodeBlock.h"
#include "Markdown/BlockNodes/HTMLBlock.h"
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/InlineNodes/InlineCode.h"
#include "Markdown/InlineNodes/InlineHTML.h"
#include "Markdown/InlineNodes/Text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace assistant::MarkdownPlainTextRenderer {

namespace {

using markdown::MarkupKind;

/// The text of a node that is not made of its children's texts.
std::optional<std::string> leafText(const markdown::Markup& node) {
    // Leaf kinds return their content, and containers return nullopt so that text descends into
    // them. An empty leaf gives "", which Joining::add ignores.
    switch (node.kind()) {
        case MarkupKind::text: return std::string(node.as<markdown::Text>()->string());
        case MarkupKind::inlineCode: return std::string(node.as<markdown::InlineCode>()->code());
        case MarkupKind::codeBlock: return std::string(node.as<markdown::CodeBlock>()->code());
        case MarkupKind::inlineHTML: return std::string(node.as<markdown::InlineHTML>()->rawHTML());
        case MarkupKind::htmlBlock: return std::string(node.as<markdown::HTMLBlock>()->rawHTML());
        case MarkupKind::softBreak:
        case MarkupKind::lineBreak: return "\n";
        default: return std::nullopt;
    }
}

// A table row "1", "2" joins as "1 | 2", and a table with head "A | B" and body "1 | 2" joins as
// "A | B\n1 | 2". Any other kind concatenates, so "a", soft break, "b" gives "a\nb".
std::string_view separatorOf(MarkupKind kind) {
    switch (kind) {
        case MarkupKind::table:
        case MarkupKind::tableHead:
        case MarkupKind::tableBody: return "\n";
        case MarkupKind::tableRow: return " | ";
        default: return "";
    }
}

/// A node whose children's texts are being joined.
struct Joining {
    markdown::MarkupChildren::Iterator next;
    // Points at the static literals that separatorOf returns.
    std::string_view separator;
    std::string text;
    bool isEmpty = true;

    // A separator goes only between two non-empty parts, so cells "", "x", "y" give "x | y".
    void add(const std::string& part) {
        if (part.empty()) {
            return;
        }
        if (!isEmpty) {
            text += separator;
        }
        text += part;
        isEmpty = false;
    }
};

// Only the first code point of a cluster is tested: a tab or a Unicode space separator is trimmed.
bool isTrimmed(std::string_view character) {
    const std::optional<char32_t> codePoint = markdown::unicode::firstCodePoint(character);
    return codePoint && (*codePoint == U'\t' || markdown::unicode::isSpaceSeparator(*codePoint));
}

bool isFootnoteDefinition(std::string_view line) {
    // Cheap rejection before the costlier grapheme split.
    if (line.find("[^") == std::string_view::npos) {
        return false;
    }
    // Matching works on grapheme clusters, so a combining mark attached to "[" or "^" makes that
    // cluster differ and the line does not match.
    const std::vector<markdown::unicode::GraphemeCluster> clusters = markdown::unicode::graphemeClusters(line);
    std::size_t begin = 0;
    std::size_t end = clusters.size();
    while (begin < end && isTrimmed(clusters[begin].text)) {
        ++begin;
    }
    while (end > begin && isTrimmed(clusters[end - 1].text)) {
        --end;
    }
    auto at = [&](std::size_t i) { return clusters[begin + i].text; };
    const std::size_t length = end - begin;
    if (length < 2 || at(0) != "[" || at(1) != "^") {
        return false;
    }
    // "]:" may end the line: "[^1]:" has length 5 and matches at p = 3.
    for (std::size_t p = 2; p + 1 < length; ++p) {
        if (at(p) == "]" && at(p + 1) == ":") {
            // The first "]" followed by ":" decides. "[^]:" gives p = 2 and false, while "[^1]: x"
            // gives p = 3 and true.
            return p > 2;
        }
    }
    return false;
}

/// Nodes whose children are blocks: they show nothing of their own lines but what those blocks show.
bool isBlockContainer(MarkupKind kind) {
    switch (kind) {
        case MarkupKind::document:
        case MarkupKind::blockQuote:
        case MarkupKind::orderedList:
        case MarkupKind::unorderedList:
        case MarkupKind::listItem:
        case MarkupKind::customBlock:
        case MarkupKind::blockDirective:
        case MarkupKind::doxygenDiscussion:
        case MarkupKind::doxygenNote:
        case MarkupKind::doxygenAbstract:
        case MarkupKind::doxygenReturns:
        case MarkupKind::doxygenParam: return true;
        default: return false;
    }
}

/// Lines from `first` to `last`, both included, as the parser counts them.
struct LineSpan {
    int64_t first = 0;
    int64_t last = 0;
};

/// The lines the blocks (not their containers) of `document` stand on, sorted and merged.
std::vector<LineSpan> linesShownByBlocks(const markdown::Document& document) {
    std::vector<LineSpan> spans;
    std::vector<markdown::Markup> pending;
    // The document node itself is not pushed, only its top-level children.
    for (const markdown::Markup& child : document.children()) {
        pending.push_back(child);
    }
    while (!pending.empty()) {
        const markdown::Markup node = std::move(pending.back());
        pending.pop_back();
        // Containers are expanded and their own ranges never recorded, so a footnote line that no
        // leaf block covers stays unshown even inside a list item.
        if (isBlockContainer(node.kind())) {
            for (const markdown::Markup& child : node.children()) {
                pending.push_back(child);
            }
        } else if (const std::optional<markdown::SourceRange> range = node.range()) {
            // A range that ends at the start of a line does not reach into it.
            const bool endsAtLineStart = range->end().column <= 1 && range->end().line > range->start().line;
            spans.push_back({range->start().line, range->end().line - (endsAtLineStart ? 1 : 0)});
        }
    }
    std::sort(spans.begin(), spans.end(), [](const LineSpan& a, const LineSpan& b) { return a.first < b.first; });
    std::vector<LineSpan> merged;
    for (const LineSpan& span : spans) {
        // Adjacent spans merge as well as overlapping ones, so 3 to 4 and 5 to 6 become 3 to 6.
        if (!merged.empty() && span.first <= merged.back().last + 1) {
            merged.back().last = std::max(merged.back().last, span.last);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

bool anyLineShown(const std::vector<LineSpan>& shown, LineSpan lines) {
    // The first span that ends at or after the first line; it holds one of the lines if it starts
    // by the last.
    const auto found = std::lower_bound(shown.begin(), shown.end(), lines.first,
                                        [](const LineSpan& span, int64_t line) { return span.last < line; });
    return found != shown.end() && found->first <= lines.last;
}

}  // namespace

std::string text(const markdown::Markup& node) {
    // A leaf root returns its content directly, with no frame.
    if (std::optional<std::string> leaf = leafText(node)) {
        return *leaf;
    }
    const markdown::MarkupChildren::Iterator end;
    std::vector<Joining> stack;
    stack.push_back({node.children().begin(), separatorOf(node.kind()), {}, true});
    while (true) {
        // The reference is not used after a push_back or pop_back, either of which can invalidate
        // it.
        Joining& top = stack.back();
        if (top.next == end) {
            std::string finished = std::move(top.text);
            stack.pop_back();
            if (stack.empty()) {
                return finished;
            }
            // The finished child's text joins its parent with the parent's separator, and an empty
            // container adds nothing.
            stack.back().add(finished);
            continue;
        }
        const markdown::Markup child = *top.next;
        ++top.next;
        if (std::optional<std::string> leaf = leafText(child)) {
            top.add(*leaf);
        } else {
            stack.push_back({child.children().begin(), separatorOf(child.kind()), {}, true});
        }
    }
}

std::vector<std::string> unsupportedFootnoteDefinitions(std::string_view source) {
    std::vector<std::string> lines;
    for (std::string_view line : markdownSourceLines(source)) {
        if (isFootnoteDefinition(line)) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

std::vector<std::string> footnoteDefinitionsNoBlockShows(const markdown::Document& document, std::string_view source) {
    // The footnote lines with the lines the parser counts them as: it ends a line at a line feed, at
    // a carriage return and line feed, and at a carriage return alone, which the footnote lines do
    // not cut at.
    std::vector<std::pair<std::string_view, LineSpan>> footnotes;
    int64_t parserLine = 1;
    std::size_t counted = 0;
    // counted only moves forward, so the footnote lines must come in source order.
    const auto countLineEndsUpTo = [&](std::size_t end) {
        for (; counted < end; ++counted) {
            const char c = source[counted];
            // A lone carriage return counts as a line end, while a carriage return followed by a
            // line feed counts only at the line feed. So the line "a\rb" spans two parser lines.
            if (c == '\n' || (c == '\r' && (counted + 1 == source.size() || source[counted + 1] != '\n'))) {
                ++parserLine;
            }
        }
    };
    for (std::string_view line : markdownSourceLines(source)) {
        if (!isFootnoteDefinition(line)) {
            continue;
        }
        // The line is a view into source, so its offset is the pointer difference.
        const auto start = static_cast<std::size_t>(line.data() - source.data());
        countLineEndsUpTo(start);
        const int64_t first = parserLine;
        countLineEndsUpTo(start + line.size());
        footnotes.push_back({line, {first, parserLine}});
    }
    // With no footnote lines, the walk over the document's blocks is skipped.
    if (footnotes.empty()) {
        return {};
    }

    const std::vector<LineSpan> shown = linesShownByBlocks(document);
    std::vector<std::string> lines;
    for (const auto& [line, span] : footnotes) {
        // A footnote line is kept only when no block span touches any of its parser lines.
        if (!anyLineShown(shown, span)) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

}  // namespace assistant::MarkdownPlainTextRenderer
