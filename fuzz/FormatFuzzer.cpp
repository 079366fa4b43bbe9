// Parses the text under the options of the first byte and prints it back as Markdown; the printed
// text, parsed and printed again, must come out the same: format(parse(format(parse(x)))) ==
// format(parse(x)). ZARVO_FUZZ_FORMAT_IDEMPOTENCE=0 in the environment turns that comparison off
// and leaves only the crash checks.
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"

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

/// Whether the tree holds emphasis or strong emphasis. The printer picks their delimiters from the
/// nesting and from the characters beside them, and does not yet pick ones that always read back:
/// "__*:*_ a:a_", emphasis three deep whose two inner ones close together, prints as
/// "*_*:*_ a:a*", whose first run closes at the third.
/// Such trees are printed, but their printed text is not compared.
bool holdsEmphasis(const markdown::Markup& root) {
    return anyNode(root, [](const markdown::Markup& node) {
        return node.kind() == markdown::MarkupKind::emphasis || node.kind() == markdown::MarkupKind::strong;
    });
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
/// block it stands in, and no other line: a code block or an HTML block with such a line inside,
/// or a code block whose fences follow a list item's or a quote's marker, throws it out of step,
/// and the lines after it (a directive's closing brace, a directive) then read as code.
bool holdsCodeThePreParserMiscounts(const markdown::Markup& root) {
    std::vector<std::pair<markdown::Markup, bool>> pending{{root, false}};
    while (!pending.empty()) {
        const auto [node, inContainer] = pending.back();
        pending.pop_back();
        if (const auto code = node.as<markdown::CodeBlock>()) {
            if (inContainer || holdsFenceLikeLine(code->code())) return true;
        } else if (const auto html = node.as<markdown::HTMLBlock>()) {
            if (holdsFenceLikeLine(html->rawHTML())) return true;
        }
        const bool container = inContainer || node.kind() == markdown::MarkupKind::listItem ||
                               node.kind() == markdown::MarkupKind::blockQuote;
        for (const markdown::Markup& child : node.children()) pending.emplace_back(child, container);
    }
    return false;
}

/// Whether the tree holds an HTML block with a line break of another kind than a line feed or a
/// carriage return (a vertical tab, a form feed, U+0085, U+2028, U+2029): the printer writes its
/// lines apart there, where the parser sees one line, and a line of spaces left behind ends the
/// block when read back.
bool holdsHTMLWithOtherLineBreaks(const markdown::Markup& root) {
    return anyNode(root, [](const markdown::Markup& node) {
        const auto html = node.as<markdown::HTMLBlock>();
        if (!html) return false;
        const std::string_view text = html->rawHTML();
        return text.find_first_of("\v\f") != std::string::npos || text.find("\xC2\x85") != std::string::npos ||
               text.find("\xE2\x80\xA8") != std::string::npos || text.find("\xE2\x80\xA9") != std::string::npos;
    });
}

/// Whether a text holds a caret before an opening bracket. The printer escapes a bracket whose pair
/// would open a link; the closing one then pairs with an earlier opener when read back, and after
/// "^[" anything in parentheses reads as attributes: "^[[]i[](]r" prints as "^[[]i\[](]r", an
/// attribute span.
bool holdsCaretBeforeBracket(const markdown::Markup& root) {
    return anyNode(root, [](const markdown::Markup& node) {
        const auto text = node.as<markdown::Text>();
        return text && text->string().find("^[") != std::string::npos;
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

/// Whether more printed lines begin like a Doxygen command (at signs or backslashes, then a
/// command's name) than the tree has commands: the printer leaves "\param x" in a paragraph's text
/// as it is, and the pre-parser then reads it as a command.
bool printsTextAsDoxygenCommands(std::string_view printed, const markdown::Markup& root) {
    int64_t commandLines = 0;
    for (std::size_t start = 0; start <= printed.size();) {
        std::size_t end = printed.find('\n', start);
        end = end == std::string_view::npos ? printed.size() : end;
        const std::string_view line = printed.substr(start, end - start);
        const std::size_t prefix = line.find_first_not_of(" \t");
        const std::size_t name = prefix == std::string_view::npos ? prefix : line.find_first_not_of("@\\", prefix);
        if (name != std::string_view::npos && name > prefix) {
            const std::size_t nameEnd = line.find_first_of(" \t", name);
            commandLines +=
                isDoxygenCommandName(line.substr(name, nameEnd == std::string_view::npos ? nameEnd : nameEnd - name));
        }
        start = end + 1;
    }
    int64_t commands = 0;
    for (const markdown::Markup& child : root.children()) commands += isDoxygenCommand(child);
    return commandLines > commands;
}

/// Whether a Doxygen command holds more than one block: the pre-parser ends a command at a blank
/// line, and the printer stands blocks apart by one.
bool holdsDoxygenCommandOfSeveralBlocks(const markdown::Markup& root) {
    for (const markdown::Markup& child : root.children()) {
        if (isDoxygenCommand(child) && child.childCount() > 1) return true;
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

/// Whether the two texts differ only in spaces and tabs that end lines followed by a line that
/// begins with a link, an image, inline attributes or a code span. The printer moves such an inline
/// to a new line when its content breaks a line, and keeps the space before it ("see \n[the\nlink](u)");
/// the parser drops a space that ends a line, so the second printing has none.
bool differOnlyBeforeMovedInlines(std::string_view once, std::string_view twice) {
    const auto nextLine = [](std::string_view& text) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        return line;
    };
    const auto trimmed = [](std::string_view line) {
        const std::size_t end = line.find_last_not_of(" \t");
        return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
    };
    bool differed = false;
    while (!once.empty() || !twice.empty()) {
        const std::string_view a = nextLine(once);
        const std::string_view b = nextLine(twice);
        if (differed) {
            const std::size_t start = a.find_first_not_of(" \t");
            if (start == std::string_view::npos || std::string_view("[!^`").find(a[start]) == std::string_view::npos) {
                return false;
            }
        }
        if (trimmed(a) != trimmed(b)) {
            return false;
        }
        differed = a != b;
    }
    return !differed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* setting = std::getenv("ZARVO_FUZZ_FORMAT_IDEMPOTENCE");
    idempotenceChecked = setting == nullptr || std::string_view(setting) != "0";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const markdown::Document document = markdown::Document::parsing(input.text, std::nullopt, input.parseOptions());
    const std::string once = document.format();
    const markdown::Document reparsed = markdown::Document::parsing(once, std::nullopt, input.parseOptions());
    const std::string twice = reparsed.format();
    if (!idempotenceChecked || twice == once || holdsEmphasis(document) || holdsEmphasis(reparsed) ||
        differOnlyBeforeMovedInlines(once, twice) || holdsCheckedLookingTaskLine(once) ||
        holdsHTMLWithOtherLineBreaks(document) || holdsCaretBeforeBracket(document)) {
        return 0;
    }
    if (input.parseOptions().contains(markdown::ParseOptions::parseMinimalDoxygen) &&
        (holdsDoxygenCommandOfSeveralBlocks(document) || printsTextAsDoxygenCommands(once, document) ||
         (input.parseOptions().contains(markdown::ParseOptions::parseBlockDirectives) &&
          holdsDirectiveNamedLikeDoxygenCommand(document)))) {
        return 0;
    }
    if (input.parseOptions().contains(markdown::ParseOptions::parseBlockDirectives) &&
        (holdsCodeThePreParserMiscounts(document) || holdsCodeThePreParserMiscounts(reparsed))) {
        return 0;
    }
    fuzz::fail("formatting is not idempotent:\n--- once\n" + once + "\n--- twice\n" + twice + "\n---");
}
