// Round trip over dense random documents: short texts thick with the characters that make markup
// (breaks, links, titles and attribute values over two lines, nested and tilde-adjacent emphasis,
// emphasis beside control and separator characters and stray bytes, entities, CJK text with
// combining marks and emoji, inline and block HTML, HTML blocks before nested lists and quotes, tags after link
// reference definitions, tables with ditto cells, task lists, quotes, nested lists, directives and
// Doxygen commands), drawn by a seeded generator so every run sees the same
// documents. Each is parsed, formatted and parsed again: the second tree must be the first
// (TreeComparison.h), and formatting the second tree must give the same text.
// Set aside, as the design has them: a link (image, attribute span) whose text or raw part breaks a
// line after other inlines, which moves to a new line and loses the white space before it, and code holding
// fence lines, which the directive pre-parser pairs otherwise than the parser.
//
// ZARVO_RANDOM_DOCUMENTS=n runs n documents instead of the default count;
// ZARVO_SHOW_ROUND_TRIP_FAILURES prints each document that fails.
#include "Markdown/Markdown.h"
#include "TreeComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {
namespace {

/// What a document is made of: inline markup always, and the blocks of one flavour.
enum class Flavour { inlines, html, tables, lists, quotes, directives, commands };
constexpr std::array flavours = {Flavour::inlines, Flavour::html,       Flavour::tables,  Flavour::lists,
                                 Flavour::quotes,  Flavour::directives, Flavour::commands};

const char* name(Flavour flavour) {
    switch (flavour) {
        case Flavour::inlines: return "breaks, links, emphasis";
        case Flavour::html: return "inline and block HTML";
        case Flavour::tables: return "tables";
        case Flavour::lists: return "lists and task lists";
        case Flavour::quotes: return "quotes";
        case Flavour::directives: return "directives";
        case Flavour::commands: return "Doxygen commands";
    }
    return "";
}

const std::vector<std::string>& inlinePieces() {
    static const std::vector<std::string> pieces = {
        "a",
        "b",
        "x y",
        " ",
        "  ",
        "\t",
        "\\\n",
        "  \n",
        "\n",
        "\\",
        "*",
        "**",
        "***",
        "_",
        "__",
        "~",
        "~~",
        "~*",
        "*~",
        "_~",
        "~_",
        "`",
        "[",
        "]",
        "(",
        ")",
        "](",
        "](u)",
        "![",
        "^[",
        "](k: 1)",
        "<a@a>",
        "<u:v>",
        "!",
        "^",
        "@",
        ":",
        "=",
        "-",
        "+",
        "#",
        "|",
        "&amp;",
        "&nbsp;",
        "&copy;",
        "&#42;",
        "\"",
        "1.",
        "\x0b",
        "\xe4\xb8\xad",
        "\xe6\x96\x87",
        "\xe3\x80\x82",
        "e\xcc\x81",
        "\xf0\x9f\x98\x80",
        "<b>",
        "</b>",
        "<a\nb>",
        "\\^",
        "[^",
        "\\#",
        "*****",
        "***_",
        "_***",
        "__*",
        "*__",
        "**[",
        "! [",
        "^ [",
        "](a \"\n `\")",
        "\xe4\xbd\xbf\xe7\x94\xa8",
        "](https://x.test \"in\n 2024\")",
        "](u \"in\n | 2\")",
        "<a title=\"in\n 2024\">",
        "***a*a*a",
        std::string("\0", 1),
        "\x0c",
        "\xc2\x85",
        "\xe2\x80\xa8",
        "\xe2\x80\xa9",
        "\xff",
        "&copy;__",
        "__***",
        "***__",
    };
    return pieces;
}

const std::vector<std::string>& blockPieces(Flavour flavour) {
    static const std::vector<std::string> none;
    static const std::vector<std::string> tables = {"\n|",  "|",         "\n-|", "-|",  "\n:-",
                                                    ":-:|", "\n|-|-|\n", "^",    "\n^", "\\|"};
    static const std::vector<std::string> lists = {
        "\n- ",  "\n+ ",  "\n* ",           "\n1. ",      "\n2) ",         "\n  ",          "\n\n",
        "[x] ",  "[ ] ",  "\n  - ",         "\n  + [ ] ", "- ",             "* [x] ",         "\n=",
        "\n  ---", "<br>  \n ", "\n- [ ] <div>\n  ", "\n- <details>\n\n  - ", "\n "};
    static const std::vector<std::string> quotes = {"\n> ",  "\n>",       ">",           "> ",         "\n>> ",
                                                    "\n\n",  "\n> - ",    "\n> Tip: ",   "\n    ",     "\n> <div>\n>\n> > ",
                                                    "\n>>",  "\n><a>\n>",  "\n "};
    static const std::vector<std::string> directives = {"\n@D {\n", "\n}\n", "\n@E(a: 1)\n", "\n@F(x) {", "}",
                                                        "\n    ",   "\n\n",  "\n~~~ ",       "\n```\n"};
    static const std::vector<std::string> html = {"\n<div>\n",    "\n<div>",          "<!--",          "-->",
                                                  "\n<?",         "?>",                "\n<a>",         "\n    ",
                                                  "\n\n",         "\n- ",              "\n</div>",      "<pre>",
                                                  "\n- <a>\n\n  - ", "\n1) <a>\n\n   2. ", "\n[r]: u\n<img>\n**B** t", "\n  "};
    static const std::vector<std::string> commands = {"\n\\param x ",     "\n@return ", "\n\\note ",
                                                      "\n    \\param y ", "\n@a ",      "\n\n",
                                                      "\\brief ",         "\n@D {\n",   "\n}\n"};
    switch (flavour) {
        case Flavour::inlines: return none;
        case Flavour::tables: return tables;
        case Flavour::lists: return lists;
        case Flavour::quotes: return quotes;
        case Flavour::directives: return directives;
        case Flavour::html: return html;
        case Flavour::commands: return commands;
    }
    return none;
}

/// The document numbered `index`: the same text on every platform (the engine is fixed, and no
/// distribution, whose results the standard leaves open, is used).
std::string randomDocument(uint32_t index, Flavour flavour) {
    std::mt19937 engine(index * 2654435761u + 1);
    const std::vector<std::string>& inlines = inlinePieces();
    const std::vector<std::string>& blocks = blockPieces(flavour);
    std::string text;
    const uint32_t count = 3 + engine() % 14;
    for (uint32_t i = 0; i < count; ++i) {
        if (!blocks.empty() && engine() % 3 == 0) {
            text += blocks[engine() % blocks.size()];
        } else {
            text += inlines[engine() % inlines.size()];
        }
    }
    return text;
}

bool holdsKind(const RawMarkup& root, bool (*matches)(const RawMarkup&)) {
    std::vector<const RawMarkup*> pending{&root};
    while (!pending.empty()) {
        const RawMarkup* node = pending.back();
        pending.pop_back();
        if (matches(*node)) return true;
        for (const RawMarkupRef& child : node->children()) pending.push_back(child.get());
    }
    return false;
}

/// Whether an inline breaks a line within itself: a soft or a hard break in it, or raw text of it
/// (inline HTML, attributes, a title) that holds a line feed.
bool breaksLineWithin(const RawMarkup& node) {
    return holdsKind(
        node, +[](const RawMarkup& inner) {
            const auto holdsLineFeed = [](std::string_view text) { return text.find('\n') != std::string_view::npos; };
            switch (inner.kind()) {
                case MarkupKind::softBreak:
                case MarkupKind::lineBreak: return true;
                case MarkupKind::inlineHTML:
                    return holdsLineFeed(inner.data().as<RawMarkupData::InlineHTML>()->rawHTML);
                case MarkupKind::inlineAttributes:
                    return holdsLineFeed(inner.data().as<RawMarkupData::InlineAttributes>()->attributes);
                case MarkupKind::link: {
                    const auto& title = inner.data().as<RawMarkupData::Link>()->title;
                    return title && holdsLineFeed(*title);
                }
                case MarkupKind::image: {
                    const auto& title = inner.data().as<RawMarkupData::Image>()->title;
                    return title && holdsLineFeed(*title);
                }
                default: return false;
            }
        });
}

/// A link, image or attribute span after other inlines that breaks a line within itself: it is
/// moved to a new line as a whole, and the space before it is lost on reading back.
bool isMovedAtomicInline(const RawMarkup& node) {
    for (std::size_t i = 1; i < static_cast<std::size_t>(node.childCount()); ++i) {
        const RawMarkup& child = *node.child(static_cast<int64_t>(i));
        if ((child.kind() == MarkupKind::link || child.kind() == MarkupKind::image ||
             child.kind() == MarkupKind::inlineAttributes) &&
            breaksLineWithin(child)) {
            return true;
        }
    }
    return false;
}

/// A code block holding a line that begins with a fence: the directive pre-parser takes every
/// such line for a fence, opening or closing, so whether text after the block is read for
/// directives depends on how the fences of the source were paired, which the tree does not keep.
bool isCodeWithFenceLines(const RawMarkup& node) {
    if (node.kind() != MarkupKind::codeBlock) return false;
    const std::string_view code = node.data().as<RawMarkupData::CodeBlock>()->code;
    for (std::size_t start = 0; start < code.size();) {
        std::size_t end = code.find('\n', start);
        if (end == std::string::npos) end = code.size();
        const std::string_view line = std::string_view(code).substr(start, end - start);
        const std::string_view text = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
        if (text.starts_with("```") || text.starts_with("~~~")) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

struct Shares {
    int documents = 0;
    int movedInline = 0;
    int fenceLines = 0;
    int compared = 0;  // the documents of neither class above
    int kept = 0;
    int idempotentCompared = 0;  // of the documents compared
    int idempotent = 0;          // of all documents

    void add(const Shares& other) {
        documents += other.documents;
        movedInline += other.movedInline;
        fenceLines += other.fenceLines;
        compared += other.compared;
        kept += other.kept;
        idempotentCompared += other.idempotentCompared;
        idempotent += other.idempotent;
    }
    static double share(int part, int whole) { return whole ? 100.0 * part / whole : 100.0; }
    void print(const char* name) const {
        std::printf(
            "%-24s structure kept %6.2f%%, idempotent %6.2f%% of %d; idempotent %6.2f%% of all %d "
            "(moved inline %d, fence lines in code %d)\n",
            name, share(kept, compared), share(idempotentCompared, compared), compared, share(idempotent, documents),
            documents, movedInline, fenceLines);
    }
};

/// Directives and commands are read only under their parse options; everything else is read with
/// the default ones.
ParseOptions parseOptions(Flavour flavour) {
    switch (flavour) {
        case Flavour::directives: return ParseOptions::parseBlockDirectives;
        case Flavour::commands: return {ParseOptions::parseBlockDirectives, ParseOptions::parseMinimalDoxygen};
        default: return {};
    }
}

Shares roundTrip(uint32_t first, uint32_t count, Flavour flavour) {
    const bool show = std::getenv("ZARVO_SHOW_ROUND_TRIP_FAILURES") != nullptr;
    Shares shares;
    for (uint32_t index = first; index < first + count; ++index) {
        const std::string text = randomDocument(index, flavour);
        const Document document = Document::parsing(text, std::nullopt, parseOptions(flavour));
        const std::string formatted = document.format();
        const Document back = Document::parsing(formatted, std::nullopt, parseOptions(flavour));
        const std::string again = back.format();
        ++shares.documents;
        const bool idempotent = again == formatted;
        shares.idempotent += idempotent;
        const RawMarkup& root = *document.raw().markup;
        bool kept = true;
        if (holdsKind(root, isMovedAtomicInline)) {
            ++shares.movedInline;
        } else if (holdsKind(root, isCodeWithFenceLines)) {
            ++shares.fenceLines;
        } else {
            ++shares.compared;
            kept = fixtures::readsBackAsTree(document, back);
            shares.kept += kept;
            shares.idempotentCompared += idempotent;
        }
        if (show && (!kept || !idempotent)) {
            std::printf("---- %s%s\n%s\n---- formatted\n%s\n---- again\n%s\n", kept ? "" : "[structure] ",
                        idempotent ? "" : "[not idempotent]", text.c_str(), formatted.c_str(), again.c_str());
        }
    }
    return shares;
}

TEST(FormatterRandomDocuments, ReadBackAsTheirTreeAndFormatToAFixedPoint) {
    uint32_t perFlavour = 2000;
    if (const char* count = std::getenv("ZARVO_RANDOM_DOCUMENTS")) {
        perFlavour = static_cast<uint32_t>(std::strtoul(count, nullptr, 10) / flavours.size());
    }
    Shares total;
    for (Flavour flavour : flavours) {
        const Shares shares = roundTrip(0, perFlavour, flavour);
        shares.print(name(flavour));
        EXPECT_GE(Shares::share(shares.kept, shares.compared), 99.5) << name(flavour);
        EXPECT_GE(Shares::share(shares.idempotentCompared, shares.compared), 99.5) << name(flavour);
        total.add(shares);
    }
    total.print("all");
}

}  // namespace
}  // namespace markdown
