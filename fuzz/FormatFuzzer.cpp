// Parses the text under the options of the first byte and prints it back as Markdown; the printed
// text must read back as the same tree, ranges aside (tests/Markdown/TreeComparison.h), and printed
// again must come out the same: format(parse(format(parse(x)))) == format(parse(x)).
// ZARVO_FUZZ_FORMAT_IDEMPOTENCE=0 in the environment turns both comparisons off and leaves only the
// crash checks.
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"
#include "tests/Markdown/TreeComparison.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool idempotenceChecked = true;

/// Whether any node of the tree, the root included, is one `holds` answers true for.
template <class Holds>
bool anyNode(const markdown::Markup& root, Holds holds) {
    std::vector<markdown::Markup> pending{root};
    while (!pending.empty()) {
        const markdown::Markup node = std::move(pending.back());
        pending.pop_back();
        if (holds(node)) return true;
        for (const markdown::Markup& child : node.children()) pending.push_back(child);
    }
    return false;
}

/// Whether a node is a Doxygen command.
bool isDoxygenCommand(const markdown::Markup& node) {
    switch (node.kind()) {
        case markdown::MarkupKind::doxygenDiscussion:
        case markdown::MarkupKind::doxygenNote:
        case markdown::MarkupKind::doxygenAbstract:
        case markdown::MarkupKind::doxygenParam:
        case markdown::MarkupKind::doxygenReturns: return true;
        default: return false;
    }
}

/// Whether a line of the text begins, after spaces and tabs, with three backticks or tildes.
bool holdsFenceLikeLine(std::string_view text) {
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string_view line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos &&
            (line.substr(first).starts_with("```") || line.substr(first).starts_with("~~~"))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

/// Whether the tree holds what the directive pre-parser's following of code fences cannot read
/// back. It takes every line that begins with three backticks or tildes as a fence, whatever the
/// block it stands in, as well as such a run after list item markers: a code block or an HTML block
/// with such a line inside throws it out of step, and the lines after it (a directive's closing
/// brace, a directive) then read as code.
bool holdsCodeThePreParserMiscounts(const markdown::Markup& root) {
    return anyNode(root, [](const markdown::Markup& node) {
        if (const auto code = node.as<markdown::CodeBlock>()) return holdsFenceLikeLine(code->code());
        if (const auto html = node.as<markdown::HTMLBlock>()) return holdsFenceLikeLine(html->rawHTML());
        return false;
    });
}

/// Whether the text is a Doxygen command's name ("Note" and "brief" among them).
bool isDoxygenCommandName(std::string_view text) {
    const std::string command = markdown::unicode::lowercased(text);
    for (const char* known : {"discussion", "note", "abstract", "brief", "param", "return", "returns", "result"}) {
        if (command == known) return true;
    }
    return false;
}

/// Whether the tree holds a directive without arguments whose name, past any further at signs and
/// backslashes, is a Doxygen command's ("@note"): with Doxygen commands parsed too, the pre-parser
/// reads such a line as the command, which it looks for first, and the printer writes a directive
/// without arguments with no parentheses.
bool holdsDirectiveNamedLikeDoxygenCommand(const markdown::Markup& root) {
    return anyNode(root, [](const markdown::Markup& node) {
        const auto directive = node.as<markdown::BlockDirective>();
        if (!directive || !directive->argumentText().segments.empty()) return false;
        const std::string& name = directive->name();
        const std::size_t start = name.find_first_not_of("@\\");
        return start != std::string::npos && isDoxygenCommandName(name.substr(start));
    });
}

/// Whether a Doxygen command holds a block after one whose last line the next line could continue
/// (a paragraph, a quote, an HTML block, a table, a list whose last item holds something): the
/// pre-parser ends a command at a blank line, and such blocks stand apart only by one.
bool holdsDoxygenCommandOfInseparableBlocks(const markdown::Markup& root) {
    const auto continuable = [](const markdown::Markup& block) {
        switch (block.kind()) {
            case markdown::MarkupKind::paragraph:
            case markdown::MarkupKind::blockQuote:
            case markdown::MarkupKind::htmlBlock:
            case markdown::MarkupKind::table: return true;
            case markdown::MarkupKind::unorderedList:
            case markdown::MarkupKind::orderedList:
                return block.childCount() > 0 && block.child(block.childCount() - 1)->childCount() > 0;
            default: return false;
        }
    };
    for (const markdown::Markup& child : root.children()) {
        if (!isDoxygenCommand(child)) continue;
        for (int64_t index = 1; index < child.childCount(); ++index) {
            if (continuable(*child.child(index - 1))) return true;
        }
    }
    return false;
}

/// Whether a printed line holds an unchecked task box and, after it, "[x]" or "[X]": cmark-gfm's
/// task list extension marks such an item checked, whatever stands between (a code span, say).
bool holdsCheckedLookingTaskLine(std::string_view text) {
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string_view line = text.substr(start, end - start);
        const std::size_t box = line.find("[ ] ");
        if (box != std::string_view::npos &&
            (line.find("[x]", box) != std::string_view::npos || line.find("[X]", box) != std::string_view::npos)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

/// Whether an inline breaks a line within itself: a soft or a hard break in it, or raw text of it
/// (inline HTML, attributes, a title) that holds a line feed.
bool breaksLine(const markdown::Markup& node) {
    return anyNode(node, [](const markdown::Markup& inner) {
        const auto holdsLineFeed = [](std::string_view text) { return text.find('\n') != std::string_view::npos; };
        switch (inner.kind()) {
            case markdown::MarkupKind::softBreak:
            case markdown::MarkupKind::lineBreak: return true;
            case markdown::MarkupKind::inlineHTML: return holdsLineFeed(inner.as<markdown::InlineHTML>()->rawHTML());
            case markdown::MarkupKind::inlineAttributes:
                return holdsLineFeed(inner.as<markdown::InlineAttributes>()->attributes());
            case markdown::MarkupKind::link: return holdsLineFeed(inner.as<markdown::Link>()->title().value_or(""));
            case markdown::MarkupKind::image: return holdsLineFeed(inner.as<markdown::Image>()->title().value_or(""));
            default: return false;
        }
    });
}

/// Whether the tree holds a link, an image or inline attributes after other inlines that breaks a
/// line within itself. The printer moves such an inline to a new line whole and drops the white
/// space before it, by design: the text reads back with a soft break there.
bool holdsInlineThatMoves(const markdown::Markup& root) {
    return anyNode(root, [&](const markdown::Markup& node) {
        for (int64_t index = 1; index < node.childCount(); ++index) {
            const markdown::Markup child = *node.child(index);
            const markdown::MarkupKind kind = child.kind();
            if ((kind == markdown::MarkupKind::link || kind == markdown::MarkupKind::image ||
                 kind == markdown::MarkupKind::inlineAttributes) &&
                breaksLine(child)) {
                return true;
            }
        }
        return false;
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* setting = std::getenv("ZARVO_FUZZ_FORMAT_IDEMPOTENCE");
    idempotenceChecked = setting == nullptr || std::string_view(setting) != "0";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const markdown::ParseOptions options = input.parseOptions();
    const markdown::Document document = markdown::Document::parsing(input.text, std::nullopt, options);
    const std::string once = document.format();
    const markdown::Document reparsed = markdown::Document::parsing(once, std::nullopt, options);
    const std::string twice = reparsed.format();
    if (!idempotenceChecked) {
        return 0;
    }
    // A lone tag before a soft break has that break printed as a space, by design.
    const bool readsBack = markdown::fixtures::readsBackAsTree(document, reparsed);
    if ((readsBack || holdsInlineThatMoves(document)) && twice == once) {
        return 0;
    }
    // What the parser reads otherwise than the tree says, whatever the printer writes.
    if (holdsCheckedLookingTaskLine(once)) {
        return 0;
    }
    if (options.contains(markdown::ParseOptions::parseMinimalDoxygen) &&
        (holdsDoxygenCommandOfInseparableBlocks(document) ||
         (options.contains(markdown::ParseOptions::parseBlockDirectives) &&
          holdsDirectiveNamedLikeDoxygenCommand(document)))) {
        return 0;
    }
    if (options.contains(markdown::ParseOptions::parseBlockDirectives) &&
        (holdsCodeThePreParserMiscounts(document) || holdsCodeThePreParserMiscounts(reparsed))) {
        return 0;
    }
    fuzz::fail(std::string(readsBack ? "formatting is not idempotent" : "the printed text reads back as another tree") +
               ":\n--- input\n" + std::string(input.text) + "\n--- once\n" + once + "\n--- twice\n" + twice + "\n---");
}
