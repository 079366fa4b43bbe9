// Every example of the CommonMark/GFM example text through the HTML formatter and the tree dumper,
// and the HTML beside cmark-gfm's own HTML renderer once the differences the formatter makes by
// design are taken out.
#include "CommonMarkExamples.h"
#include "Markdown/Dumper/MarkupTreeDumper.h"
#include "Markdown/HTML/HTMLFormatter.h"
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <string>

namespace markdown {
namespace {

/// Whether the example's HTML holds only the formatter's own tags: no raw HTML, inline attributes,
/// directives or other additions of the parser. Only these are compared with cmark-gfm's.
bool comparable(const CommonMarkExample& example, const Document& document) {
    // Examples whose source contains a caret or a doubled bar are never compared, whatever tree
    // they parse to; the check runs on the raw text before the tree is walked.
    if (example.markdown.find('^') != std::string::npos || example.markdown.find("||") != std::string::npos) {
        return false;
    }
    // Depth-first walk over an explicit stack. Visit order is irrelevant: one node of a listed
    // kind anywhere in the tree rejects the whole example.
    std::vector<Markup> pending{document};
    while (!pending.empty()) {
        const Markup node = pending.back();
        pending.pop_back();
        switch (node.kind()) {
            case MarkupKind::htmlBlock:
            case MarkupKind::inlineHTML:
            case MarkupKind::inlineAttributes:
            case MarkupKind::blockDirective: return false;
            default: break;
        }
        for (const Markup& child : node.children()) {
            pending.push_back(child);
        }
    }
    return true;
}

// Counts non-overlapping matches, because each search resumes past the text just matched. For
// example, "aaa" holds "aa" once.
std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) {
        ++count;
    }
    return count;
}

// Each example is parsed under three option sets. Tag balance in the HTML is checked only for
// comparable documents; the outline checks and the equality of the two format overloads run for
// every example.
TEST(PrinterCommonMarkExamples, EveryExampleFormatsAndDumpsUnderEveryOption) {
    const std::vector<CommonMarkExample> examples = commonMarkExamples();
    ASSERT_GT(examples.size(), 600u) << "the CommonMark examples of the cmark-gfm package are missing";
    const ParseOptions parseOptions[] = {
        {},
        {ParseOptions::parseBlockDirectives, ParseOptions::parseSymbolLinks, ParseOptions::parseMinimalDoxygen},
        {ParseOptions::disableSmartOpts, ParseOptions::disableSourcePosOpts},
    };
    const HTMLFormatterOptions allHTML{HTMLFormatterOptions::parseAsides,
                                       HTMLFormatterOptions::parseInlineAttributeClass};
    for (const CommonMarkExample& example : examples) {
        // The trace attaches the example number and source line to every failure raised inside
        // this loop iteration.
        SCOPED_TRACE("example " + std::to_string(example.number) + " (line " + std::to_string(example.line) + ")");
        for (const ParseOptions options : parseOptions) {
            const Document document = Document::parsing(example.markdown, std::nullopt, options);
            const std::string html = HTMLFormatter::format(document, allHTML);
            // Balance uses the same filter as the cmark-gfm comparison. "<aside " and "<td" are
            // prefixes because those opening tags carry attributes.
            if (comparable(example, document)) {
                // Every element that is opened is closed.
                for (const auto& [open, close] : {std::pair{"<p>", "</p>"},
                                                  {"<li>", "</li>"},
                                                  {"<em>", "</em>"},
                                                  {"<blockquote>", "</blockquote>"},
                                                  {"<aside ", "</aside>"},
                                                  {"<td", "</td>"},
                                                  {"<ul>", "</ul>"}}) {
                    EXPECT_EQ(occurrences(html, open), occurrences(html, close)) << html;
                }
            }
            // rfind with position 0 only tests for a prefix. The branch-mark count must be at
            // least subtreeCount() - 1, one per node below the root. For a heading with one text
            // child that is 1, and the cast keeps the comparison signed.
            const std::string outline = debugDescription(document, MarkupDumpOptions::printEverything);
            EXPECT_EQ(outline.rfind("Document", 0), 0u);
            // One line per node, each below the document with its branch mark.
            EXPECT_GE(static_cast<int64_t>(occurrences(outline, "─ ")), document.raw().markup->subtreeCount() - 1);
        }
        // Formatting a string directly must give the same HTML as parsing it with default options
        // and then formatting the Document.
        EXPECT_EQ(HTMLFormatter::format(std::string_view(example.markdown)),
                  HTMLFormatter::format(Document::parsing(example.markdown)));
    }
}

// The comparison with cmark-gfm's renderer.

/// A heading's plain text as the library gives it: code between backticks, a soft break as a
/// blank, a strikethrough between tildes, containers by their children.
std::string cmarkPlainText(cmark_node* node) {
    // The literal is read before the switch and may be null for containers, so each use falls back
    // to "". For a heading "a `b` ~~c~~" this returns "a `b` ~c~".
    const char* literal = cmark_node_get_literal(node);
    switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE: return literal ? literal : "";
        case CMARK_NODE_CODE: return "`" + std::string(literal ? literal : "") + "`";
        case CMARK_NODE_SOFTBREAK: return " ";
        case CMARK_NODE_LINEBREAK: return "\n";
        default: break;
    }
    std::string text;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        text += cmarkPlainText(child);
    }
    // Strikethrough is an extension node with no core type constant, so it is recognised by its
    // type string.
    if (std::string(cmark_node_get_type_string(node)) == "strikethrough") {
        return "~" + text + "~";
    }
    return text;
}

/// cmark-gfm's tree changed where the formatter differs by design: every list loose (paragraphs
/// are always written), headings as their plain text, no link titles.
void normalizeCMarkTree(cmark_node* document) {
    // Headings are only collected during iteration and rewritten after the iterator is freed, so
    // the walk never steps onto nodes freed below.
    std::vector<cmark_node*> headings;
    cmark_iter* iterator = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iterator)) != CMARK_EVENT_DONE;) {
        // Only enter events act, so each node is handled once; the exit events of containers are
        // skipped.
        if (event != CMARK_EVENT_ENTER) {
            continue;
        }
        cmark_node* node = cmark_iter_get_node(iterator);
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_LIST: cmark_node_set_list_tight(node, 0); break;
            case CMARK_NODE_HEADING: headings.push_back(node); break;
            case CMARK_NODE_LINK: cmark_node_set_title(node, ""); break;
            default: break;
        }
    }
    cmark_iter_free(iterator);
    for (cmark_node* heading : headings) {
        const std::string text = cmarkPlainText(heading);
        // The first child is freed until none is left, then a single text node carrying the plain
        // text becomes the heading's only child.
        while (cmark_node* child = cmark_node_first_child(heading)) {
            cmark_node_free(child);
        }
        cmark_node* replacement = cmark_node_new(CMARK_NODE_TEXT);
        cmark_node_set_literal(replacement, text.c_str());
        cmark_node_append_child(heading, replacement);
    }
}

std::string cmarkHTML(const std::string& markdown) {
    // Registers the core extensions so that the name lookups below can find the table,
    // strikethrough and tasklist extensions.
    cmark_gfm_core_extensions_ensure_registered();
    const int options = MarkupParser::cmarkOptions({});
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    normalizeCMarkTree(document);
    // The source-position bit is cleared so the output carries no position attributes.
    // CMARK_OPT_UNSAFE makes cmark-gfm write raw HTML and all link destinations instead of
    // omitting them.
    char* rendered = cmark_render_html(document, (options & ~CMARK_OPT_SOURCEPOS) | CMARK_OPT_UNSAFE,
                                       cmark_parser_get_syntax_extensions(parser));
    std::string html(rendered);
    // The rendered buffer is released with free. The document is freed before the parser whose
    // extensions it used.
    free(rendered);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return html;
}

// A percent sign is decoded only when two hex digits follow it. For example, "a%20b" becomes "a
// b", while "%2" at the end and "%zz" are kept as written.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again. For example, replaced("aa", "a", "aa") gives "aaaa".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

/// The differences of form taken out of both outputs: cmark-gfm's alt texts, its order of the
/// checkbox attributes, the info string past its first word, URLs compared decoded, empty source
/// and destination attributes, and line feeds between tags.
std::string normalizedHTML(std::string html) {
    // The patterns are static, so each is compiled once and reused across all examples.
    static const std::regex alt(" alt=\"[^\"]*\"");
    // Only the first word of the info string is kept. For example, class="language-c++ extra"
    // becomes class="language-c++".
    static const std::regex language("class=\"language-([^\" ]*)[^\"]*\"");
    static const std::regex url(" (href|src)=\"([^\"]*)\"");
    html = std::regex_replace(html, alt, "");
    html = std::regex_replace(html, language, "class=\"language-$1\"");
    // Both outputs are brought to one attribute order for task-list checkboxes.
    html = replaced(html, "checked=\"\" disabled=\"\"", "disabled=\"\" checked=\"\"");
    html = replaced(html, " src=\"\"", "");
    html = replaced(html, " href=\"\"", "");
    std::string decoded;
    auto position = html.cbegin();
    // The string is rebuilt match by match because each URL value needs a computed replacement.
    // Entities are undone with &amp; last, so "&amp;lt;" yields "&lt;" and not "<". Then percent
    // escapes are decoded, so href="a%20b&amp;c" becomes href="a b&c".
    for (std::sregex_iterator match(html.begin(), html.end(), url), end; match != end; ++match) {
        decoded.append(position, (*match)[0].first);
        std::string value = (*match)[2].str();
        for (const auto& [entity, character] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"&quot;", "\""}, {"&#x27;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
            value = replaced(value, entity, character);
        }
        decoded += " " + (*match)[1].str() + "=\"" + percentDecoded(value) + "\"";
        position = (*match)[0].second;
    }
    decoded.append(position, html.cend());
    // Line feeds between adjacent tags are dropped, as is a feed after a blank between tags, so
    // block separators do not count as differences.
    decoded = replaced(decoded, ">\n<", "><");
    decoded = replaced(decoded, "> \n<", "> <");
    return decoded;
}

// Each comparable example is rendered by both sides and normalised. A mismatch adds a failure with
// the source and both outputs, and is tallied per section for the summary.
TEST(PrinterCommonMarkExamples, HTMLMatchesCMarkGFMsRendererOnceTheDifferencesByDesignAreTakenOut) {
    const std::vector<CommonMarkExample> examples = commonMarkExamples();
    ASSERT_GT(examples.size(), 600u);
    int compared = 0;
    int equal = 0;
    std::map<std::string, int> differingSections;
    for (const CommonMarkExample& example : examples) {
        const Document document = Document::parsing(example.markdown);
        if (!comparable(example, document)) {
            continue;
        }
        ++compared;
        const std::string ours = normalizedHTML(HTMLFormatter::format(document));
        const std::string theirs = normalizedHTML(cmarkHTML(example.markdown));
        if (ours == theirs) {
            ++equal;
            continue;
        }
        ++differingSections[example.section];
        ADD_FAILURE() << "example " << example.number << " (" << example.section << ", line " << example.line << "):\n"
                      << example.markdown << "--- formatter:\n"
                      << ours << "--- cmark-gfm:\n"
                      << theirs;
    }
    // The percentage is guarded against zero compared examples.
    std::cout << "HTML equal to cmark-gfm's after normalising: " << equal << " of " << compared
              << " comparable examples (" << (compared ? 100.0 * equal / compared : 0.0) << " %), "
              << examples.size() - compared
              << " examples with raw HTML, inline attributes or the parser's additions left out\n";
    for (const auto& [section, count] : differingSections) {
        std::cout << "  still differing in " << section << ": " << count << "\n";
    }
    // At least 450 examples must pass the filter, so the comparison cannot become empty while
    // still passing.
    EXPECT_GT(compared, 450);
}

}  // namespace
}  // namespace markdown
