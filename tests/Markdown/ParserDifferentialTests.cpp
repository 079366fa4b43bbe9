// Every example of the CommonMark/GFM example text shipped with cmark-gfm, parsed by the library (over
// the project's own cmark-gfm) and by the packaged cmark-gfm; the two trees are walked side by side.
// Examples that use the project's additions (attribute spans with "^", cell spans with "||" or "^")
// are left out; code spans, whose ranges the library widens over their backticks, are compared with
// that widening. Ranges may differ only in examples where the packaged library puts a range outside
// the input or a text where its bytes are not, and there every range of the library's tree must lie
// on its own bytes.
#include "CommonMarkExamples.h"
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace markdown {
namespace {

/// cmark-gfm's own tree for the text, with the library's options and extensions.
struct CMarkTree {
    cmark_parser* parser;
    cmark_node* document;

    CMarkTree(const std::string& text, ParseOptions options) {
        cmark_gfm_core_extensions_ensure_registered();
        parser = cmark_parser_new(MarkupParser::cmarkOptions(options));
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, text.data(), text.size());
        document = cmark_parser_finish(parser);
    }
    ~CMarkTree() {
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
};

/// The range cmark-gfm gives a node, widened by `backticks` columns on both sides.
std::optional<SourceRange> expectedRange(cmark_node* node, int64_t backticks = 0) {
    const int s = cmark_node_get_start_line(node), c = cmark_node_get_start_column(node);
    const int e = cmark_node_get_end_line(node), d = cmark_node_get_end_column(node);
    if (s < 1 || c < 1 || e < 1 || d < 0) {
        return std::nullopt;
    }
    SourceLocation lower(s, c - backticks), upper(e, d + 1 + backticks);
    if (upper < lower) {
        return std::nullopt;
    }
    return SourceRange(lower, upper);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> nonEmpty(const char* text) {
    return text && *text ? std::optional<std::string>(text) : std::nullopt;
}

class Comparison {
public:
    Comparison(const std::string& markdown, ParseOptions options)
        : lines_(linesOf(markdown)), trackedPositions_(!options.contains(ParseOptions::disableSourcePosOpts)) {}

    std::vector<std::string> differences;
    std::vector<std::string> rangeDifferences;
    int comparedNodes = 0;

    void compare(cmark_node* node, const Markup& markup, const std::string& path) {
        ++comparedNodes;
        const std::string type = cmark_node_get_type_string(node);
        const RawMarkupData& data = markup.raw().markup->data();
        const auto differ = [&](const std::string& what) { differences.push_back(path + " " + type + ": " + what); };
        const auto differInRange = [&](const std::string& what) {
            rangeDifferences.push_back(path + " " + type + ": " + what);
        };

        if (type == "code") {
            compareCodeSpanRange(node, markup, differInRange);
        } else if (markup.range() != expectedRange(node)) {
            differInRange("range " + (markup.range() ? markup.range()->diagnosticDescription(false) : "none"));
        }
        std::vector<cmark_node*> children;
        for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
            children.push_back(child);
        }
        const auto literal = [&] { return std::string(cmark_node_get_literal(node)); };

        if (type == "document") {
            expect(markup, MarkupKind::document, differ);
        } else if (type == "block_quote") {
            expect(markup, MarkupKind::blockQuote, differ);
        } else if (type == "list") {
            if (cmark_node_get_list_type(node) == CMARK_BULLET_LIST) {
                expect(markup, MarkupKind::unorderedList, differ);
            } else if (!expect(markup, MarkupKind::orderedList, differ) ||
                       data.as<RawMarkupData::OrderedList>()->startIndex !=
                           static_cast<uint64_t>(cmark_node_get_list_start(node))) {
                differ("start");
            }
        } else if (type == "item" || type == "tasklist") {
            std::optional<Checkbox> checkbox;
            if (type == "tasklist") {
                checkbox =
                    cmark_gfm_extensions_get_tasklist_item_checked(node) ? Checkbox::checked : Checkbox::unchecked;
            }
            if (!expect(markup, MarkupKind::listItem, differ) ||
                data.as<RawMarkupData::ListItem>()->checkbox != checkbox) {
                differ("checkbox");
            }
        } else if (type == "code_block") {
            if (!expect(markup, MarkupKind::codeBlock, differ) ||
                !(data ==
                  RawMarkupData(RawMarkupData::CodeBlock{literal(), nonEmpty(cmark_node_get_fence_info(node))}))) {
                differ("code or language");
            }
        } else if (type == "html_block") {
            if (!expect(markup, MarkupKind::htmlBlock, differ) ||
                data.as<RawMarkupData::HTMLBlock>()->rawHTML != literal()) {
                differ("html");
            }
        } else if (type == "paragraph") {
            expect(markup, MarkupKind::paragraph, differ);
        } else if (type == "heading") {
            if (!expect(markup, MarkupKind::heading, differ) ||
                data.as<RawMarkupData::Heading>()->level != cmark_node_get_heading_level(node)) {
                differ("level");
            }
        } else if (type == "thematic_break") {
            expect(markup, MarkupKind::thematicBreak, differ);
        } else if (type == "text") {
            if (!expect(markup, MarkupKind::text, differ) || data.as<RawMarkupData::Text>()->string != literal()) {
                differ("text");
            }
        } else if (type == "softbreak") {
            expect(markup, MarkupKind::softBreak, differ);
        } else if (type == "linebreak") {
            expect(markup, MarkupKind::lineBreak, differ);
        } else if (type == "code") {
            if (!expect(markup, MarkupKind::inlineCode, differ) ||
                data.as<RawMarkupData::InlineCode>()->code != literal()) {
                differ("code");
            }
        } else if (type == "html_inline") {
            if (!expect(markup, MarkupKind::inlineHTML, differ) ||
                data.as<RawMarkupData::InlineHTML>()->rawHTML != literal()) {
                differ("html");
            }
        } else if (type == "emph") {
            expect(markup, MarkupKind::emphasis, differ);
        } else if (type == "strong") {
            expect(markup, MarkupKind::strong, differ);
        } else if (type == "strikethrough") {
            expect(markup, MarkupKind::strikethrough, differ);
        } else if (type == "link" || type == "image") {
            const RawMarkupData expected =
                type == "link" ? RawMarkupData(RawMarkupData::Link{nonEmpty(cmark_node_get_url(node)),
                                                                   nonEmpty(cmark_node_get_title(node))})
                               : RawMarkupData(RawMarkupData::Image{nonEmpty(cmark_node_get_url(node)),
                                                                    nonEmpty(cmark_node_get_title(node))});
            if (!(data == expected)) {
                differ("destination or title");
            }
        } else if (type == "table") {
            compareTable(node, markup, children, path, differ, differInRange);
            return;
        } else if (type == "table_header") {
            expect(markup, MarkupKind::tableHead, differ);
        } else if (type == "table_row") {
            expect(markup, MarkupKind::tableRow, differ);
        } else if (type == "table_cell") {
            if (!expect(markup, MarkupKind::tableCell, differ) ||
                !(data == RawMarkupData(RawMarkupData::TableCell{1, 1}))) {
                differ("spans");
            }
        } else {
            differ("unexpected cmark node");
        }
        compareChildren(children, markup, path);
    }

private:
    /// A code span's range covers its backtick runs: the packaged library's range widened by the
    /// same count on both sides, and where positions are tracked on one line, that many backticks
    /// stand in the source just before the code and just after it. (Not in table cells, whose
    /// columns shift by one for every escaped pipe before them.)
    template <class Differ>
    void compareCodeSpanRange(cmark_node* node, const Markup& markup, const Differ& differ) {
        const std::optional<SourceRange> range = markup.range();
        const std::optional<SourceRange> inner = expectedRange(node);
        if (!range || !inner) {
            differ("code span without range");
            return;
        }
        const int64_t backticks = inner->start().column - range->start().column;
        if (backticks < 1 || range != expectedRange(node, backticks)) {
            differ("code span range " + range->diagnosticDescription(false));
            return;
        }
        if (!trackedPositions_ || range->start().line != range->end().line) {
            return;
        }
        for (OptionalNode<Markup> parent = markup.parent(); parent; parent = parent->parent()) {
            if (parent->kind() == MarkupKind::tableCell) {
                return;
            }
        }
        const std::size_t line = static_cast<std::size_t>(range->start().line - 1);
        const std::size_t first = static_cast<std::size_t>(range->start().column - 1);
        const std::size_t last = static_cast<std::size_t>(range->end().column - 2);
        const std::string run(static_cast<std::size_t>(backticks), '`');
        if (line >= lines_.size() || last >= lines_[line].size() || lines_[line].compare(first, run.size(), run) != 0 ||
            lines_[line].compare(last + 1 - run.size(), run.size(), run) != 0) {
            differ("code span range " + range->diagnosticDescription(false) + " does not cover its backticks");
        }
    }

    template <class Differ>
    bool expect(const Markup& markup, MarkupKind kind, const Differ& differ) {
        if (markup.kind() != kind) {
            differ("kind " + std::string(kindName(markup.kind())));
            return false;
        }
        return true;
    }

    void compareChildren(const std::vector<cmark_node*>& children, const Markup& markup, const std::string& path) {
        if (static_cast<int64_t>(children.size()) != markup.childCount()) {
            differences.push_back(path + ": " + std::to_string(children.size()) + " cmark children against " +
                                  std::to_string(markup.childCount()));
            return;
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            compare(children[i], *markup.child(static_cast<int64_t>(i)), path + "/" + std::to_string(i));
        }
    }

    /// The library puts the rows under a body whose range runs from the first row to the table's
    /// end, and pads the alignments to the widest row.
    template <class Differ, class RangeDiffer>
    void compareTable(cmark_node* node, const Markup& markup, const std::vector<cmark_node*>& children,
                      const std::string& path, const Differ& differ, const RangeDiffer& differInRange) {
        if (!expect(markup, MarkupKind::table, differ) || markup.childCount() != 2) {
            differ("shape");
            return;
        }
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
        const uint8_t* bytes = cmark_gfm_extensions_get_table_alignments(node);
        std::vector<std::optional<TableColumnAlignment>> alignments;
        for (uint16_t i = 0; i < columns; ++i) {
            alignments.push_back(bytes[i] == 'l'   ? std::optional(TableColumnAlignment::left)
                                 : bytes[i] == 'r' ? std::optional(TableColumnAlignment::right)
                                 : bytes[i] == 'c' ? std::optional(TableColumnAlignment::center)
                                                   : std::nullopt);
        }
        const Markup body = *markup.child(1);
        int64_t widest = markup.child(0)->childCount();
        for (const Markup& row : body.children()) {
            widest = std::max(widest, row.childCount());
        }
        alignments.resize(std::max<std::size_t>(alignments.size(), static_cast<std::size_t>(widest)));
        if (markup.raw().markup->data().as<RawMarkupData::Table>()->columnAlignments != alignments) {
            differ("alignments");
        }
        compare(children.at(0), *markup.child(0), path + "/head");
        const std::vector<cmark_node*> rows(children.begin() + 1, children.end());
        compareChildren(rows, body, path + "/body");
        const std::optional<SourceRange> bodyRange =
            rows.empty() || !expectedRange(rows.front()) || !markup.range()
                ? std::nullopt
                : std::optional(SourceRange(expectedRange(rows.front())->start(), markup.range()->end()));
        if (body.range() != bodyRange) {
            differInRange("body range");
        }
    }

    std::vector<std::string> lines_;
    bool trackedPositions_;
};

/// A node's range, and its text when it is a text node.
struct Placed {
    std::optional<SourceRange> range;
    std::optional<std::string> text;
};

void collect(const Markup& markup, std::vector<Placed>& placed) {
    const auto* text = markup.raw().markup->data().as<RawMarkupData::Text>();
    placed.push_back({markup.range(), text ? std::optional(text->string.str()) : std::nullopt});
    for (const Markup& child : markup.children()) {
        collect(child, placed);
    }
}

void collect(cmark_node* node, std::vector<Placed>& placed) {
    const bool isText = cmark_node_get_type(node) == CMARK_NODE_TEXT;
    placed.push_back(
        {expectedRange(node), isText ? std::optional<std::string>(cmark_node_get_literal(node)) : std::nullopt});
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        collect(child, placed);
    }
}

/// The ranges that do not lie on their own bytes: outside the input, or a text on one line whose
/// bytes are not its text although nothing there (an escape, an entity, punctuation made smart)
/// could have changed it.
std::vector<std::string> misplaced(const std::vector<Placed>& placed, const std::vector<std::string>& lines) {
    std::vector<std::string> faults;
    const auto inside = [&](const SourceLocation& location) {
        if (location.line < 1 || location.column < 1) {
            return false;
        }
        const auto line = static_cast<std::size_t>(location.line - 1);
        const std::size_t length = line < lines.size() ? lines[line].size() : 0;
        return line <= lines.size() && static_cast<std::size_t>(location.column) <= length + 1;
    };
    for (const Placed& node : placed) {
        if (!node.range) {
            continue;
        }
        const SourceRange& range = *node.range;
        if (!inside(range.start()) || !inside(range.end())) {
            faults.push_back(range.diagnosticDescription(false) + " outside the input");
            continue;
        }
        if (!node.text || range.start().line != range.end().line) {
            continue;
        }
        const std::string& line = lines[static_cast<std::size_t>(range.start().line - 1)];
        const std::string bytes = line.substr(static_cast<std::size_t>(range.start().column - 1),
                                              static_cast<std::size_t>(range.end().column - range.start().column));
        if (bytes != *node.text && bytes.find_first_of("\\&\"'-.") == std::string::npos) {
            faults.push_back(range.diagnosticDescription(false) + " holds \"" + bytes + "\", not \"" + *node.text +
                             "\"");
        }
    }
    return faults;
}

/// Attribute spans and definitions start with "^"; a ditto cell is "^", and a cell spanning columns
/// is followed by "||".
bool usesTheAdditions(const std::string& markdown) {
    return markdown.find('^') != std::string::npos || markdown.find("||") != std::string::npos;
}

/// What comparing the library's tree of `markdown` with the packaged library's found: the tree's
/// differences, and where ranges differ, the first of them, the library's ranges that do not lie on
/// their own bytes and whether some of the packaged library's do not.
struct Verdict {
    std::vector<std::string> differences;
    std::optional<std::string> rangeDifference;
    std::vector<std::string> misplacedRanges;
    bool packagedRangesMisplaced = false;
    int comparedNodes = 0;
};

Verdict compareWithCMarkGFM(const std::string& markdown, ParseOptions options) {
    const Document document = Document::parsing(markdown, std::nullopt, options);
    const CMarkTree reference(markdown, options);
    Comparison comparison(markdown, options);
    comparison.compare(reference.document, document, "");
    Verdict verdict{comparison.differences, std::nullopt, {}, false, comparison.comparedNodes};
    if (comparison.rangeDifferences.empty()) {
        return verdict;
    }
    verdict.rangeDifference = comparison.rangeDifferences.front();
    std::vector<Placed> ours;
    std::vector<Placed> theirs;
    collect(document, ours);
    collect(reference.document, theirs);
    const std::vector<std::string> lines = linesOf(markdown);
    verdict.misplacedRanges = misplaced(ours, lines);
    verdict.packagedRangesMisplaced = !misplaced(theirs, lines).empty();
    return verdict;
}

/// How the ranges of a text compared with the packaged library must stand: where it places them, or
/// on their own bytes wherever the two differ.
enum class Ranges { asThePackagedLibrarys, onTheirBytes };

/// Every text parses to the tree the packaged library gives, with and without source positions and
/// smart punctuation, its ranges standing as asked.
void expectEachMatchesCMarkGFM(const std::vector<std::string>& texts, Ranges ranges) {
    for (const ParseOptions options :
         {ParseOptions(), ParseOptions{ParseOptions::disableSourcePosOpts, ParseOptions::disableSmartOpts}}) {
        for (const std::string& text : texts) {
            const Verdict verdict = compareWithCMarkGFM(text, options);
            const std::string where = text.substr(0, 60) + "…, options " + std::to_string(options.rawValue()) + ": ";
            EXPECT_TRUE(verdict.differences.empty()) << where << verdict.differences.front();
            if (ranges == Ranges::onTheirBytes) {
                EXPECT_TRUE(verdict.misplacedRanges.empty()) << where << verdict.misplacedRanges.front();
            } else {
                EXPECT_FALSE(verdict.rangeDifference.has_value()) << where << *verdict.rangeDifference;
            }
        }
    }
}

TEST(ParserDifferential, EverySpecExampleMatchesCMarkGFM) {
    const std::vector<CommonMarkExample> examples = commonMarkExamples();
    ASSERT_GT(examples.size(), 600u) << "the CommonMark examples of the cmark-gfm package are missing";
    int comparedNodes = 0;
    int tables = 0;
    int skipped = 0;
    int correctedExamples = 0;
    int comparedExamples = 0;
    for (const ParseOptions options :
         {ParseOptions(), ParseOptions{ParseOptions::disableSourcePosOpts, ParseOptions::disableSmartOpts}}) {
        for (const CommonMarkExample& example : examples) {
            if (usesTheAdditions(example.markdown)) {
                ++skipped;
                continue;
            }
            ++comparedExamples;
            const Verdict verdict = compareWithCMarkGFM(example.markdown, options);
            comparedNodes += verdict.comparedNodes;
            const Document document = Document::parsing(example.markdown, std::nullopt, options);
            tables +=
                example.markdown.find("|") != std::string::npos && document.child(0) && document.child(0)->is<Table>();
            EXPECT_TRUE(verdict.differences.empty()) << "example " << example.number << " (spec line " << example.line
                                                     << "), options " << options.rawValue() << ":\n"
                                                     << example.markdown << "---\n"
                                                     << verdict.differences.front();
            if (!verdict.rangeDifference) {
                continue;
            }
            ++correctedExamples;
            EXPECT_TRUE(verdict.misplacedRanges.empty())
                << "example " << example.number << ", options " << options.rawValue() << ":\n"
                << example.markdown << "---\n"
                << verdict.misplacedRanges.front();
            EXPECT_TRUE(verdict.packagedRangesMisplaced)
                << "example " << example.number << ", options " << options.rawValue()
                << ": ranges differ where the packaged library's lie on their bytes:\n"
                << example.markdown << "---\n"
                << *verdict.rangeDifference;
        }
    }
    // Both trees were really walked, tables included, and only a few examples were left out.
    EXPECT_GT(comparedNodes, 6000);
    EXPECT_GT(tables, 10);
    EXPECT_LT(skipped, static_cast<int>(examples.size()) / 10);
    // Corrections stay the exception.
    EXPECT_LT(correctedExamples, comparedExamples / 10);
}

/// Where the packaged library misplaces ranges that the library puts on their bytes: the body rows
/// of a table whose header row does not start the line (indented, or after a task box) take the
/// header's column, and tildes that open no strikethrough end at column 0. The trees are the same
/// but for those ranges.
TEST(ParserDifferential, RangesThatThePackagedLibraryMisplacesLieOnTheirBytes) {
    for (const ParseOptions options :
         {ParseOptions(), ParseOptions{ParseOptions::disableSourcePosOpts, ParseOptions::disableSmartOpts}}) {
        for (const std::string text : {"  | ab |\n|---|\n| cd |", "- [ ] | ab | cd |\n  |---|---|\n  | x | y |",
                                       "> | a |\n> |---|\n>    | b |", "~", "a ~", "x~~"}) {
            SCOPED_TRACE(text + ", options " + std::to_string(options.rawValue()));
            const Verdict verdict = compareWithCMarkGFM(text, options);
            EXPECT_EQ(verdict.differences, std::vector<std::string>());
            ASSERT_TRUE(verdict.rangeDifference.has_value());
            EXPECT_TRUE(verdict.packagedRangesMisplaced) << *verdict.rangeDifference;
            EXPECT_EQ(verdict.misplacedRanges, std::vector<std::string>());
        }
    }
}

std::vector<std::optional<Checkbox>> checkboxesOf(const Markup& node) {
    std::vector<std::optional<Checkbox>> checkboxes;
    if (const OptionalNode<ListItem> item = node.as<ListItem>()) {
        checkboxes.push_back(item->checkbox());
    }
    for (const Markup& child : node.children()) {
        const std::vector<std::optional<Checkbox>> below = checkboxesOf(child);
        checkboxes.insert(checkboxes.end(), below.begin(), below.end());
    }
    return checkboxes;
}

/// The packaged library ticks a task item whose first line holds "[x]" or "[X]" anywhere, which is
/// plainly wrong where that box is the item's text; the library ticks an item by its own box alone.
/// So the rows where a later box misleads the packaged library are compared with it but for the
/// checkbox, which is the one difference; the other rows match it whole.
TEST(ParserDifferential, TaskItemsAreTickedByTheirOwnBoxOnly) {
    using enum Checkbox;
    struct Row {
        std::string text;
        std::vector<std::optional<Checkbox>> checkboxes;
        bool misleadsThePackagedLibrary;
    };
    const std::vector<Row> rows{
        {"- [x] a", {checked}, false},
        {"- [X] a", {checked}, false},
        {"- [ ] a", {unchecked}, false},
        {"1. [x] a [ ] b", {checked}, false},
        {"- [ ] buy [x] later", {unchecked}, true},
        {"- [ ] a [X]", {unchecked}, true},
        {"+ [ ] `[x]`", {unchecked}, true},
        {"- a\n  - [ ] b [x]", {std::nullopt, unchecked}, true},
        {"- [ ] a\n- [x] b [ ]", {unchecked, checked}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(checkboxesOf(Document::parsing(row.text)), row.checkboxes);
        const Verdict verdict = compareWithCMarkGFM(row.text, {});
        if (row.misleadsThePackagedLibrary) {
            ASSERT_EQ(verdict.differences.size(), 1u);
            EXPECT_NE(verdict.differences.front().find("tasklist: checkbox"), std::string::npos)
                << verdict.differences.front();
        } else {
            EXPECT_EQ(verdict.differences, std::vector<std::string>());
        }
        EXPECT_FALSE(verdict.rangeDifference.has_value());
    }
}

/// Paragraphs, headings and cells of hundreds of inlines, which the parser hands over in parts
/// while it parses them: runs of text that meet across a part's end, emphasis and links that
/// span parts, and openers that never close. (The packaged library puts a link over lines on its
/// last line: there only the library's ranges are checked against their bytes.)
TEST(ParserDifferential, BlocksOfManyInlinesMatchCMarkGFM) {
    const auto repeated = [](const std::string& piece, const std::string& separator, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i ? separator : "") + piece;
        }
        return text;
    };
    std::vector<std::string> texts;
    for (const char* piece : {"a",
                              "a&amp;b",
                              "*a* b",
                              "**a** `c` d",
                              "[l](u) x",
                              "<http://x.y> z",
                              "a  ",
                              "a\\",
                              "'q' \"r\" -- e...",
                              "~~s~~ t",
                              "_a",
                              "[a",
                              "![i](s) <b>h</b>",
                              "a[b]c",
                              "x*",
                              "\\*\\_\\[\\`",
                              "a!",
                              "[a](",
                              "&#123456789;&amp",
                              "\\*",
                              "a ~"}) {
        for (const char* separator : {"\n", " ", ""}) {
            texts.push_back(repeated(piece, separator, 700));
        }
    }
    texts.push_back("*" + repeated("a b", "\n", 700) + "*");
    texts.push_back("[" + repeated("a *b*", "\n", 700) + "](u)");
    texts.push_back("# " + repeated("a *b* &amp;", " ", 700));
    texts.push_back("| h |\n|---|\n| " + repeated("a *b* \\| c", " ", 700) + " |\n");
    texts.push_back(repeated(repeated("a *b*", "\n", 300), "\n\n", 3));
    expectEachMatchesCMarkGFM(texts, Ranges::onTheirBytes);
}

/// Emphasis, strikethrough and quotes whose delimiters wait on the stack while links and images close
/// after them, around them and inside them: with no delimiter inside the link, with delimiters inside
/// that match, that match only outside or never, in nested brackets, after openers that never close,
/// and the same written hundreds of times on lines, in one line and without spaces.
TEST(ParserDifferential, LinksAmongWaitingDelimitersMatchCMarkGFM) {
    std::vector<std::string> texts{
        "*a [b](u) c*",
        "**a [b *c* d](u) e**",
        "*a [b*](u) c*",
        "*a [*b](u) c*",
        "_a ![b](s) c_",
        "~~a [b](u) c~~",
        "~a [b ~c~](u) d~",
        "\"a [b](u)\" 'c [d](v)'",
        "*a [b](u) [c [d](v)](w) e*",
        "[*a* [b](u)](v) *c*",
        "**a [b] [c](u) d**\n\n[b]: x\n",
        "*a ![b [c](u)](s) d*",
        "*a [b](u [c](v) d*",
        "** [a](u) **",
        "a* [b](u) *c",
        "*a **b [c](u) d* e**",
        "*a [b](u)*[c](v)*",
        "__a [b]() c__ [d](<e>) f",
        "_a *b_ c* [d](u)",
        "*a _b* c_ ![d](s)",
        "**a *b** c* [d](u) e*",
    };
    const auto repeated = [](const std::string& piece, const std::string& separator, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i ? separator : "") + piece;
        }
        return text;
    };
    const char* const pieces[] = {
        "**bold** and *it* with `code` and [a link](http://x.test)",
        "**bold** and *it* with `code` and ![an image](http://x.test/i.png)",
        "__bold__ and _it_ with `code` and [a link](http://x.test)",
        "~~struck~~ and ~it~ with [a link](http://x.test)",
        "\"quoted\" and 'single' with [a link](http://x.test)",
        "*open and _open with [a link](http://x.test)",
        "[**bold** and *it*](http://x.test) with `code`",
        "**bold** [*it* and __b__](http://x.test) *it*",
        "**bold** and [[nested](http://x.test)] and [a [b](http://y.test)](http://x.test)",
        "*a [b* c](u) d*",
    };
    for (const char* piece : pieces) {
        for (const char* separator : {"\n", " ", ""}) {
            texts.push_back(repeated(piece, separator, 500));
        }
    }
    expectEachMatchesCMarkGFM(texts, Ranges::asThePackagedLibrarys);
}

}  // namespace
}  // namespace markdown
