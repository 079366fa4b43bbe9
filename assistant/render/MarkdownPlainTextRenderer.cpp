#include "assistant/render/MarkdownPlainTextRenderer.h"

#include "assistant/render/MarkdownSourceLines.h"

#include "Markdown/BlockNodes/CodeBlock.h"
#include "Markdown/BlockNodes/HTMLBlock.h"
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/InlineNodes/InlineCode.h"
#include "Markdown/InlineNodes/InlineHTML.h"
#include "Markdown/InlineNodes/Text.h"

#include <optional>

namespace assistant::MarkdownPlainTextRenderer {

namespace {

using markdown::MarkupKind;

/// The text of a node that is not made of its children's texts.
std::optional<std::string> leafText(const markdown::Markup& node) {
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
    std::string_view separator;
    std::string text;
    bool isEmpty = true;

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

bool isTrimmed(std::string_view character) {
    const std::optional<char32_t> codePoint = markdown::unicode::firstCodePoint(character);
    return codePoint && (*codePoint == U'\t' || markdown::unicode::isSpaceSeparator(*codePoint));
}

bool isFootnoteDefinition(std::string_view line) {
    if (line.find("[^") == std::string_view::npos) {
        return false;
    }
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
    for (std::size_t p = 2; p + 1 < length; ++p) {
        if (at(p) == "]" && at(p + 1) == ":") {
            return p > 2;
        }
    }
    return false;
}

}  // namespace

std::string text(const markdown::Markup& node) {
    if (std::optional<std::string> leaf = leafText(node)) {
        return *leaf;
    }
    const markdown::MarkupChildren::Iterator end;
    std::vector<Joining> stack;
    stack.push_back({node.children().begin(), separatorOf(node.kind()), {}, true});
    while (true) {
        Joining& top = stack.back();
        if (top.next == end) {
            std::string finished = std::move(top.text);
            stack.pop_back();
            if (stack.empty()) {
                return finished;
            }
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

}  // namespace assistant::MarkdownPlainTextRenderer
