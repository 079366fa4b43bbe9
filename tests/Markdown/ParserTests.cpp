/*
 * Tests the parser from its option set down to the trees it builds and the files it reads.
 * ParseOptions is checked as a bit set, then as the cmark option word it becomes. Parses of text
 * are checked for their payloads, tables, code spans, deep nesting, concurrent use, and source
 * ranges; the range check pairs an exact tree outline with a scan of every text node against the
 * bytes of its line. The converter is fed a hand-built cmark tree. The ParsingFile fixture gives
 * each test its own temporary directory, removed in TearDown, for checks of encodings, errors and
 * files that are not regular.
 */
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/CMarkGFM.h"
#include "Markdown/Parser/Internal/CommonMarkConverter.h"
#include "Markdown/Parser/Internal/MarkupParser.h"
#include "TreeOutline.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace markdown {
namespace {

// The raw values pin each flag's bit: parseBlockDirectives is 1, parseSymbolLinks 2,
// disableSmartOpts 4 and disableSourcePosOpts 16, so both is 6 and its symmetric difference with
// {4, 16} is 2 + 16 = 18.
TEST(ParseOptions, SetAlgebra) {
    using O = ParseOptions;
    const O both{O::parseSymbolLinks, O::disableSmartOpts};
    EXPECT_EQ(both.rawValue(), 6u);
    EXPECT_TRUE(O().isEmpty());
    EXPECT_EQ(both.unionWith(O::parseBlockDirectives).rawValue(), 7u);
    EXPECT_EQ(both.intersection(O::disableSmartOpts), O::disableSmartOpts);
    EXPECT_EQ(both.symmetricDifference(O{O::disableSmartOpts, O::disableSourcePosOpts}).rawValue(), 18u);
    EXPECT_EQ(both.subtracting(O::parseSymbolLinks), O::disableSmartOpts);
    EXPECT_TRUE(both.contains(O::parseSymbolLinks));
    EXPECT_TRUE(both.isSuperset(O::parseSymbolLinks));
    EXPECT_TRUE(O(O::parseSymbolLinks).isSubset(both));
    EXPECT_FALSE(both.isSubset(O::parseSymbolLinks));
    EXPECT_TRUE(both.isDisjoint(O::parseMinimalDoxygen));

    O options;
    // insert reports whether the member was new, so the same insert a second time gives false.
    EXPECT_TRUE(options.insert(O::parseSymbolLinks));
    EXPECT_FALSE(options.insert(O::parseSymbolLinks));
    // update returns the part of its argument that was already present, here parseSymbolLinks;
    // disableSmartOpts is added.
    EXPECT_EQ(options.update(O{O::parseSymbolLinks, O::disableSmartOpts}), O::parseSymbolLinks);
    // remove returns the part it actually took out, disableSmartOpts, since parseMinimalDoxygen
    // was never in the set.
    EXPECT_EQ(options.remove(O{O::disableSmartOpts, O::parseMinimalDoxygen}), O::disableSmartOpts);
    // Removing an absent member gives an empty optional and leaves the set at parseSymbolLinks
    // alone.
    EXPECT_FALSE(options.remove(O::parseMinimalDoxygen).has_value());
    EXPECT_EQ(options, O::parseSymbolLinks);
    // Unknown bits are carried along.
    EXPECT_EQ(O(0x100).unionWith(O::parseSymbolLinks).rawValue(), 0x102u);
}

// Every word keeps the 0x100000 bit; the defaults add 0x400 and 0x2, which disableSmartOpts and
// disableSourcePosOpts clear one each.
TEST(MarkupParser, OptionWord) {
    EXPECT_EQ(MarkupParser::cmarkOptions({}), 0x100402);
    EXPECT_EQ(MarkupParser::cmarkOptions(ParseOptions::disableSmartOpts), 0x100002);
    EXPECT_EQ(MarkupParser::cmarkOptions(ParseOptions::disableSourcePosOpts), 0x100400);
    EXPECT_EQ(MarkupParser::cmarkOptions({ParseOptions::disableSmartOpts, ParseOptions::disableSourcePosOpts}),
              0x100000);
}

// A path that leads nowhere records a failure and returns the root, so the test goes on to fail
// its own checks instead of dereferencing an empty node.
Markup at(const Markup& root, std::initializer_list<int64_t> path) {
    OptionalNode<Markup> node = root.child(path);
    if (!node) {
        ADD_FAILURE() << "no node at the path";
        return root;
    }
    return *node;
}

// An empty text gives a document with no blocks, whose id still has child id 0.
TEST(MarkupParser, EmptyTextGivesAnEmptyDocument) {
    const Document document = Document::parsing("");
    EXPECT_EQ(document.childCount(), 0);
    EXPECT_EQ(document.data().id().childId, 0);
}

// A default string_view has a null data pointer; each of the 32 raw values of the low five bits
// must still parse it to an empty document.
TEST(MarkupParser, AViewWithoutAPointerGivesAnEmptyDocumentUnderEveryOption) {
    for (ParseOptions::RawValue bits = 0; bits < 32; ++bits) {
        EXPECT_EQ(Document::parsing(std::string_view(), std::nullopt, ParseOptions(bits)).childCount(), 0) << bits;
    }
}

// Smart punctuation is on by default: straight quotes become curly, "--" an en dash and "..." an
// ellipsis; disableSmartOpts keeps the text byte for byte.
TEST(MarkupParser, SmartPunctuationOnlyWhenAsked) {
    const std::string text = "\"word\" -- wait...";
    EXPECT_EQ(plainTextOf(at(Document::parsing(text), {0})), "\u201Cword\u201D \u2013 wait\u2026");
    EXPECT_EQ(plainTextOf(at(Document::parsing(text, std::nullopt, ParseOptions::disableSmartOpts), {0})), text);
    // Doxygen alone changes nothing.
    EXPECT_TRUE(Document::parsing(text, std::nullopt, ParseOptions::parseMinimalDoxygen)
                    .hasSameStructure(Document::parsing(text)));
}

TEST(MarkupParser, SourcePositionsAcrossAMultiLineCodeSpan) {
    const std::string text = "a `code\nspan` b\nz";
    const Document tracked = Document::parsing(text);
    const Markup last = at(tracked, {0, 4});
    ASSERT_TRUE(last.is<Text>());
    EXPECT_EQ(last.as<Text>()->string(), "z");
    EXPECT_EQ(last.range()->start().line, 3);
    const Document untracked = Document::parsing(text, std::nullopt, ParseOptions::disableSourcePosOpts);
    EXPECT_EQ(at(untracked, {0, 4}).range()->start().line, 2);
}

/// `bytes` without the backslash of each backslash escape.
std::string unescaped(std::string_view bytes) {
    // Only a backslash before ASCII punctuation is dropped; one at the end or before a letter
    // stays, so "a\|b" gives "a|b" and "a\b" stays.
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The byte goes through unsigned char, since std::ispunct is undefined for negative values
        // other than EOF.
        if (bytes[i] == '\\' && i + 1 < bytes.size() && std::ispunct(static_cast<unsigned char>(bytes[i + 1]))) {
            ++i;
        }
        text += bytes[i];
    }
    return text;
}

/// The text nodes under `node` whose literal stands verbatim on the line their range starts on, but
/// whose range does not cover exactly such bytes (or the literal written with backslash escapes).
std::vector<std::string> textsOffTheirBytes(const Markup& node, const std::vector<std::string_view>& lines) {
    std::vector<std::string> faults;
    // Walks the tree with an explicit stack, so the order of the faults is the reverse of a
    // preorder walk.
    std::vector<Markup> pending{node};
    while (!pending.empty()) {
        const Markup current = std::move(pending.back());
        pending.pop_back();
        for (const Markup& child : current.children()) {
            pending.push_back(child);
        }
        const OptionalNode<Text> text = current.as<Text>();
        const std::optional<SourceRange> range = current.range();
        // Nodes other than text, nodes without a range, and ranges starting outside the input's
        // lines are not checked.
        if (!text || !range || range->start().line < 1 || range->start().line > static_cast<int64_t>(lines.size())) {
            continue;
        }
        const std::string_view line = lines[static_cast<std::size_t>(range->start().line - 1)];
        const std::string_view literal = text->string();
        // A literal that differs from its line, such as one with smart punctuation or a backslash
        // escape dropped, cannot be found there and is skipped.
        if (line.find(literal) == std::string_view::npos) {
            continue;
        }
        // Columns are 1-based and the end is exclusive: text("lo`") at 1:5-1:8 on "`hi`lo`" takes
        // start 4 and length 3, the bytes "lo`".
        const int64_t start = range->start().column - 1;
        const int64_t length = range->end().column - range->start().column;
        // A range covers its text only when it stays on one line, lies inside the line, and its
        // bytes with escapes removed equal the literal.
        const bool covers =
            range->start().line == range->end().line && start >= 0 && length >= 0 &&
            start + length <= static_cast<int64_t>(line.size()) &&
            unescaped(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length))) == literal;
        if (!covers) {
            faults.push_back("\"" + std::string(literal) + "\" at " + range->diagnosticDescription(false));
        }
    }
    return faults;
}

// The views point into text, which must outlive them; the piece after the last newline is always
// kept, so "a\n" gives "a" and an empty line.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
}

// Every range lies inside the input, on the bytes of its own node: on continuation lines that start
// elsewhere than a paragraph's first line, after link definitions, before a table whose header row
// ends a paragraph, before a line break, for backticks that open no code span, in the body of a
// table whose header row does not start a line, and for tildes that open no strikethrough. Beside
// each whole tree, every text whose literal stands verbatim on its line must cover those bytes.
TEST(MarkupParser, RangesLieOnTheirOwnBytes) {
    // Each case pairs an input and its options with the whole outline expected from
    // fixtures::outline, one node per line with its range or "-" when it has none.
    struct Case {
        std::string text;
        ParseOptions options;
        std::string tree;
    };
    const ParseOptions directives = ParseOptions::parseBlockDirectives;
    const std::vector<Case> cases{
        {"=\n`a`\n{\n|-",
         {},
         "document 1:1-4:3\n"
         "  paragraph 1:1-2:4\n"
         "    text(\"=\") 1:1-1:2\n"
         "    softBreak -\n"
         "    inlineCode(\"a\") 2:1-2:4\n"
         "  table(columnAlignments: [nil]) 3:1-4:3\n"
         "    tableHead 3:1-3:2\n"
         "      tableCell(colspan: 1, rowspan: 1) 3:1-3:2\n"
         "        text(\"{\") 3:1-3:2\n"
         "    tableBody -\n"},
        {"p | q\nx\n| h |\n|---|",
         {},
         "document 1:1-4:6\n"
         "  paragraph 1:1-2:2\n"
         "    text(\"p | q\") 1:1-1:6\n"
         "    softBreak -\n"
         "    text(\"x\") 2:1-2:2\n"
         "  table(columnAlignments: [nil]) 3:1-4:6\n"
         "    tableHead 3:1-3:6\n"
         "      tableCell(colspan: 1, rowspan: 1) 3:2-3:5\n"
         "        text(\"h\") 3:3-3:4\n"
         "    tableBody -\n"},
        // The document's range, which the directives' parse widens over its blocks, ends on line 2.
        {"   aaa\nbbb\n", directives,
         "document 1:1-2:4\n"
         "  paragraph 1:4-2:4\n"
         "    text(\"aaa\") 1:4-1:7\n"
         "    softBreak -\n"
         "    text(\"bbb\") 2:1-2:4\n"},
        {"   aaa\nbbb\n",
         {},
         "document 1:1-2:4\n"
         "  paragraph 1:4-2:4\n"
         "    text(\"aaa\") 1:4-1:7\n"
         "    softBreak -\n"
         "    text(\"bbb\") 2:1-2:4\n"},
        {"> aaa\nbbb",
         {},
         "document 1:1-2:4\n"
         "  blockQuote 1:1-2:4\n"
         "    paragraph 1:3-2:4\n"
         "      text(\"aaa\") 1:3-1:6\n"
         "      softBreak -\n"
         "      text(\"bbb\") 2:1-2:4\n"},
        {"[a]: /u\n  Text\n",
         {},
         "document 1:1-2:7\n"
         "  paragraph 2:3-2:7\n"
         "    text(\"Text\") 2:3-2:7\n"},
        {"aaa\n   bbb `c\n  d` e",
         {},
         "document 1:1-3:7\n"
         "  paragraph 1:1-3:7\n"
         "    text(\"aaa\") 1:1-1:4\n"
         "    softBreak -\n"
         "    text(\"bbb \") 2:4-2:8\n"
         "    inlineCode(\"c d\") 2:8-3:5\n"
         "    text(\" e\") 3:5-3:7\n"},
        {"a [b\nc](u) d",
         {},
         "document 1:1-2:8\n"
         "  paragraph 1:1-2:8\n"
         "    text(\"a \") 1:1-1:3\n"
         "    link(destination: \"u\", title: nil) 1:3-2:6\n"
         "      text(\"b\") 1:4-1:5\n"
         "      softBreak -\n"
         "      text(\"c\") 2:1-2:2\n"
         "    text(\" d\") 2:6-2:8\n"},
        {"`hi`lo`",
         {},
         "document 1:1-1:8\n"
         "  paragraph 1:1-1:8\n"
         "    inlineCode(\"hi\") 1:1-1:5\n"
         "    text(\"lo`\") 1:5-1:8\n"},
        // Backslashes before pipes that the table extension drops from a paragraph it splits off
        // above a table and from the cells still take up their columns.
        {"a \\| *b*\nc `\\|` d\n| h \\| *i* | j |\n|---|---|\n| `1 \\|` \\|\\| 2 | 3 |",
         {},
         "document 1:1-5:22\n"
         "  paragraph 1:1-2:9\n"
         "    text(\"a | \") 1:1-1:6\n"
         "    emphasis 1:6-1:9\n"
         "      text(\"b\") 1:7-1:8\n"
         "    softBreak -\n"
         "    text(\"c \") 2:1-2:3\n"
         "    inlineCode(\"|\") 2:3-2:7\n"
         "    text(\" d\") 2:7-2:9\n"
         "  table(columnAlignments: [nil, nil]) 3:1-5:22\n"
         "    tableHead 3:1-3:17\n"
         "      tableCell(colspan: 1, rowspan: 1) 3:2-3:12\n"
         "        text(\"h | \") 3:3-3:8\n"
         "        emphasis 3:8-3:11\n"
         "          text(\"i\") 3:9-3:10\n"
         "      tableCell(colspan: 1, rowspan: 1) 3:13-3:16\n"
         "        text(\"j\") 3:14-3:15\n"
         "    tableBody 5:1-5:22\n"
         "      tableRow 5:1-5:22\n"
         "        tableCell(colspan: 1, rowspan: 1) 5:2-5:17\n"
         "          inlineCode(\"1 |\") 5:3-5:9\n"
         "          text(\" || 2\") 5:9-5:16\n"
         "        tableCell(colspan: 1, rowspan: 1) 5:18-5:21\n"
         "          text(\"3\") 5:19-5:20\n"},
        {"foo  \nbar",
         {},
         "document 1:1-2:4\n"
         "  paragraph 1:1-2:4\n"
         "    text(\"foo\") 1:1-1:4\n"
         "    lineBreak -\n"
         "    text(\"bar\") 2:1-2:4\n"},
        // Body rows start on their own lines, whatever column the header row starts at.
        {"  | ab |\n|---|\n| cd |",
         {},
         "document 1:1-3:7\n"
         "  table(columnAlignments: [nil]) 1:3-3:7\n"
         "    tableHead 1:3-1:9\n"
         "      tableCell(colspan: 1, rowspan: 1) 1:4-1:8\n"
         "        text(\"ab\") 1:5-1:7\n"
         "    tableBody 3:1-3:7\n"
         "      tableRow 3:1-3:7\n"
         "        tableCell(colspan: 1, rowspan: 1) 3:2-3:6\n"
         "          text(\"cd\") 3:3-3:5\n"},
        {"- [ ] | ab | cd |\n  |---|---|\n  | x | y |",
         {},
         "document 1:1-3:12\n"
         "  unorderedList 1:1-3:12\n"
         "    listItem(checkbox: unchecked) 1:1-3:12\n"
         "      table(columnAlignments: [nil, nil]) 1:7-3:12\n"
         "        tableHead 1:7-1:18\n"
         "          tableCell(colspan: 1, rowspan: 1) 1:8-1:12\n"
         "            text(\"ab\") 1:9-1:11\n"
         "          tableCell(colspan: 1, rowspan: 1) 1:13-1:17\n"
         "            text(\"cd\") 1:14-1:16\n"
         "        tableBody 3:3-3:12\n"
         "          tableRow 3:3-3:12\n"
         "            tableCell(colspan: 1, rowspan: 1) 3:4-3:7\n"
         "              text(\"x\") 3:5-3:6\n"
         "            tableCell(colspan: 1, rowspan: 1) 3:8-3:11\n"
         "              text(\"y\") 3:9-3:10\n"},
        {"> | a |\n> |---|\n>    | \\| b |",
         {},
         "document 1:1-3:14\n"
         "  blockQuote 1:1-3:14\n"
         "    table(columnAlignments: [nil]) 1:3-3:14\n"
         "      tableHead 1:3-1:8\n"
         "        tableCell(colspan: 1, rowspan: 1) 1:4-1:7\n"
         "          text(\"a\") 1:5-1:6\n"
         "      tableBody 3:6-3:14\n"
         "        tableRow 3:6-3:14\n"
         "          tableCell(colspan: 1, rowspan: 1) 3:7-3:13\n"
         "            text(\"| b\") 3:8-3:12\n"},
        // Tildes that open or close nothing are text on their own bytes, alone or merged.
        {"~",
         {},
         "document 1:1-1:2\n"
         "  paragraph 1:1-1:2\n"
         "    text(\"~\") 1:1-1:2\n"},
        {"a ~",
         {},
         "document 1:1-1:4\n"
         "  paragraph 1:1-1:4\n"
         "    text(\"a ~\") 1:1-1:4\n"},
        {"x~~",
         {},
         "document 1:1-1:4\n"
         "  paragraph 1:1-1:4\n"
         "    text(\"x~~\") 1:1-1:4\n"},
        {"*b* ~~",
         {},
         "document 1:1-1:7\n"
         "  paragraph 1:1-1:7\n"
         "    emphasis 1:1-1:4\n"
         "      text(\"b\") 1:2-1:3\n"
         "    text(\" ~~\") 1:4-1:7\n"},
    };
    // The trace names the input, so a failure shows which case it came from.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        const Document document = Document::parsing(test.text, std::nullopt, test.options);
        // The outline must match exactly, every range included, and no text may lie off its own
        // bytes.
        EXPECT_EQ(fixtures::outline(document), test.tree);
        EXPECT_EQ(textsOffTheirBytes(document, linesOf(test.text)), std::vector<std::string>());
    }
}

// A sequence parser reads a line that is plain text without cmark: its tree must be cmark's, under
// every option, for lines that are plain (sentences with periods among them) and for lines that only
// look so.
TEST(MarkupParser, SequenceParserGivesEveryTextTheTreeOfAParse) {
    // Besides plain sentences, the list holds lines that only look plain: list markers, indented
    // code, headings, trailing spaces, pipes, tildes, carets, brackets, entities, a bare web
    // address, non-ASCII bytes and line ends.
    const std::vector<std::string> texts{
        "x",           "  ab cd  ", "   a",        "a b, c; d: e? 9",
        "    a",       "1. a",      "1) a",        "a.",
        "a - b",       "\"a\" 'b'", "a\tb",        "\ta",
        "# a",         "a  ",       "   ",         "",
        "a_b",         "a*b*",      "a|b",         "a^b",
        "a~b~",        "[a]",       "<a>",         "a & b",
        "\xc3\xa9",    "\xff",      "a\nb",        "a\r",
        "a\0b",        "x\n",       "www.a.b",     "a\\",
        "=",           "-",         "+ a",         "> a",
        "It is done.", ".",         " . a. ",      "a.b.",
        "a..",         "a...",      "a. . .",      "1.",
        "1. a.",       "2.5 a",     "12345678. a", "  3. a",
        "a 1. b.",
    };
    for (const ParseOptions options : {ParseOptions{}, ParseOptions::disableSmartOpts,
                                       ParseOptions::disableSourcePosOpts, ParseOptions::parseSymbolLinks}) {
        // One sequence parser serves every text under a set of options, so anything it carries
        // from one line to the next must not change a later tree.
        MarkupParser::TextSequenceParser sequence(std::nullopt, options);
        for (const std::string& text : texts) {
            SCOPED_TRACE(testing::PrintToString(text));
            // The expected tree comes from a full parse of the same text under the same options.
            const Document expected = MarkupParser::parseString(text, std::nullopt, options);
            EXPECT_EQ(fixtures::outline(Document(MarkupData::makeRoot(sequence.parse(text)))),
                      fixtures::outline(expected));
        }
    }
}

TEST(MarkupParser, BlocksAndTheirPayloads) {
    const Document document = Document::parsing(
        "# Title\n\n7. seven\n8. eight\n\n- [x] done\n- [ ] todo\n- plain\n\n```ruby title\nputs 1\n```\n\n"
        "```\nbare\n```\n\n    indented\n\n[empty]()\n\n<div>\nhtml\n</div>\n\n***\n");
    // Blocks by index: heading, ordered list, task list, two fenced code blocks, indented code, a
    // paragraph holding a link, an HTML block and a thematic break.
    EXPECT_EQ(at(document, {0}).raw().markup->data(), RawMarkupData(RawMarkupData::Heading{1}));
    // An ordered list keeps the number of its first item, here 7.
    EXPECT_EQ(at(document, {1}).raw().markup->data(), RawMarkupData(RawMarkupData::OrderedList{7}));
    const auto checkbox = [&](int64_t item) {
        return at(document, {2, item}).raw().markup->data().as<RawMarkupData::ListItem>()->checkbox;
    };
    EXPECT_EQ(checkbox(0), Checkbox::checked);
    EXPECT_EQ(checkbox(1), Checkbox::unchecked);
    // An item with no box gives no checkbox at all, not an unchecked one.
    EXPECT_EQ(checkbox(2), std::nullopt);
    // The whole info string after the fence, "ruby title", is kept as the language, and the code
    // keeps its final newline.
    EXPECT_EQ(at(document, {3}).raw().markup->data(),
              RawMarkupData(RawMarkupData::CodeBlock{"puts 1\n", "ruby title"}));
    // A fence without an info string gives no language, not an empty one.
    EXPECT_EQ(at(document, {4}).raw().markup->data(), RawMarkupData(RawMarkupData::CodeBlock{"bare\n", std::nullopt}));
    EXPECT_EQ(at(document, {5}).raw().markup->data(),
              RawMarkupData(RawMarkupData::CodeBlock{"indented\n", std::nullopt}));
    // "[empty]()" gives a link with neither destination nor title.
    EXPECT_EQ(at(document, {6, 0}).raw().markup->data(),
              RawMarkupData(RawMarkupData::Link{std::nullopt, std::nullopt}));
    EXPECT_EQ(at(document, {7}).kind(), MarkupKind::htmlBlock);
    EXPECT_EQ(at(document, {8}).kind(), MarkupKind::thematicBreak);
}

TEST(MarkupParser, CodeSpansAndSymbolLinks) {
    // Two or more backticks make a symbol link only when asked; the range covers the backticks.
    const std::string text = "`one` ``two`` ```three```";
    // The children are code, " ", symbol, " ", symbol, so the spans sit at indices 0, 2 and 4.
    const Document symbols = Document::parsing(text, std::nullopt, ParseOptions::parseSymbolLinks);
    EXPECT_EQ(at(symbols, {0, 0}).raw().markup->data(), RawMarkupData(RawMarkupData::InlineCode{"one"}));
    EXPECT_EQ(at(symbols, {0, 0}).range(), SourceRange({1, 1}, {1, 6}));
    EXPECT_EQ(at(symbols, {0, 2}).raw().markup->data(), RawMarkupData(RawMarkupData::SymbolLink{"two"}));
    EXPECT_EQ(at(symbols, {0, 2}).range(), SourceRange({1, 7}, {1, 14}));
    // "```three```" takes 11 bytes from column 15, so its range ends before column 26.
    EXPECT_EQ(at(symbols, {0, 4}).raw().markup->data(), RawMarkupData(RawMarkupData::SymbolLink{"three"}));
    EXPECT_EQ(at(symbols, {0, 4}).range(), SourceRange({1, 15}, {1, 26}));

    // Without parseSymbolLinks the same double-backtick span stays inline code with the same
    // range.
    const Document code = Document::parsing(text);
    EXPECT_EQ(at(code, {0, 2}).raw().markup->data(), RawMarkupData(RawMarkupData::InlineCode{"two"}));
    EXPECT_EQ(at(code, {0, 2}).range(), SourceRange({1, 7}, {1, 14}));
}

// The payload is dereferenced without a check, so the node must be a table.
const RawMarkupData::Table& tablePayload(const Markup& table) {
    return *table.raw().markup->data().as<RawMarkupData::Table>();
}

TEST(MarkupParser, TablesGetAHeadABodyAndPaddedAlignments) {
    // The first table has two header columns aligned left and center; a blank line then starts a
    // second table with a header row alone.
    const Document document = Document::parsing("| a | b |\n|:-|:-:|\n| 1 | 2 | 3 |\n| x |\n\n| h |\n|---|\n");
    const Markup table = at(document, {0});
    EXPECT_EQ(tablePayload(table).columnAlignments, (std::vector<std::optional<TableColumnAlignment>>{
                                                        TableColumnAlignment::left, TableColumnAlignment::center}));
    const Markup body = at(table, {1});
    ASSERT_EQ(body.childCount(), 2);
    // "| 1 | 2 | 3 |" loses its third cell to match the two header columns.
    EXPECT_EQ(at(body, {0}).childCount(), 2);  // cut to the header's width
    EXPECT_EQ(at(body, {1}).childCount(), 2);  // completed to it
    // "| x |" gains a second cell made up by the parser, with no range and a colspan and rowspan
    // of 1.
    EXPECT_FALSE(at(body, {1, 1}).range().has_value());
    EXPECT_EQ(at(body, {1, 1}).raw().markup->data(), RawMarkupData(RawMarkupData::TableCell{1, 1}));
    EXPECT_EQ(body.range(), SourceRange({3, 1}, table.range()->end()));

    // A second table starts its own bookkeeping: a header alone gives an empty body without range.
    const Markup headerOnly = at(document, {1});
    EXPECT_EQ(at(headerOnly, {1}).childCount(), 0);
    EXPECT_FALSE(at(headerOnly, {1}).range().has_value());
    EXPECT_EQ(tablePayload(headerOnly).columnAlignments.size(), 1u);
}

TEST(MarkupParser, TwoTablesEachGetTheirOwnBodyRange) {
    const Document document = Document::parsing("| a |\n|---|\n| 1 |\n\n| b |\n|---|\n| 2 |\n| 3 |\n");
    EXPECT_EQ(at(document, {0, 1}).range(), SourceRange({3, 1}, at(document, {0}).range()->end()));
    EXPECT_EQ(at(document, {1, 1}).range(), SourceRange({7, 1}, at(document, {1}).range()->end()));
}

TEST(MarkupParser, LocationsCarryTheSource) {
    const SourceURL source("file:///tmp/answer.md");
    // The path goes paragraph, emphasis, text, so the source reaches the innermost node.
    const Document document = Document::parsing("*a*", source);
    EXPECT_EQ(at(document, {0, 0, 0}).range()->start().source, source);
}

TEST(MarkupParser, DeeplyNestedInputConvertsWithoutRecursion) {
    // A hundred thousand block quotes, or lists, nested one inside another must convert without
    // running out of stack.
    constexpr int kDepth = 100000;
    std::string quotes(kDepth, '>');
    quotes += " deep\n";
    const Document document = Document::parsing(quotes);
    Markup current = document;
    int depth = 0;
    // The walk down the quotes is a loop, so the test itself does not recurse either.
    while (current.childCount() > 0 && current.child(0)->is<BlockQuote>()) {
        current = *current.child(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);

    std::string items;
    for (int i = 0; i < kDepth; ++i) {
        items += "- ";
    }
    items += "x\n";
    const Document lists = Document::parsing(items);
    // Each level of "- " gives at least a list and its item, so the tree holds more than twice
    // kDepth nodes.
    EXPECT_GT(lists.raw().markup->subtreeCount(), 2 * kDepth);
}

// Every parse has its own parser state (the special characters of the extensions included) and no
// lock is taken: eight threads parse at once and must all get the tree of a lone parse.
TEST(MarkupParser, ConcurrentParsesGiveTheSameTrees) {
    // The text mixes an attribute definition, tables with alignments and empty cells,
    // strikethrough, task items, smart punctuation and attribute spans, so every extension runs in
    // each thread.
    std::string text = "^[r]: attribute\n\n";
    for (int i = 0; i < 40; ++i) {
        text += "| col | ~~struck~~ | x |\n|:--|--:|-|\n| *a* | `b` ||\n| ^ | ^[c][r] | d |\n\n- [x] item ~~" +
                std::to_string(i) + "~~ \"smart\" -- ^[span](" + std::to_string(i) + ")\n\n";
    }
    const Document expected = Document::parsing(text);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the counts need no lock; they are read after every
    // thread is joined.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                const Document document = Document::parsing(text);
                mismatches[t] += !document.hasSameStructure(expected);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(CommonMarkConverter, CustomInlinesAreGatheredAsContainers) {
    // Builds document, paragraph and custom inline by hand, with no source positions, and converts
    // it through an iterator.
    cmark_node* document = cmark_node_new(CMARK_NODE_DOCUMENT);
    cmark_node* paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
    cmark_node* custom = cmark_node_new(CMARK_NODE_CUSTOM_INLINE);
    cmark_node_append_child(document, paragraph);
    cmark_node_append_child(paragraph, custom);
    cmark_iter* iterator = cmark_iter_new(document);
    const RawMarkupRef raw = CommonMarkConverter::convert(iterator, std::nullopt, {});
    // The iterator goes before the tree it walks, and the converted tree is read only after the
    // cmark tree is freed, so it must hold its own data.
    cmark_iter_free(iterator);
    cmark_node_free(document);
    const RawMarkupRef& converted = raw->child(0)->child(0);
    // A custom inline with nothing set gives an empty payload and, with no positions, no parsed
    // range.
    EXPECT_EQ(converted->data(), RawMarkupData(RawMarkupData::CustomInline{""}));
    EXPECT_FALSE(converted->parsedRange().has_value());
}

class ParsingFile : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& bytes) {
        // The file name holds a space, so paths are taken whole; the stream is binary, so bytes
        // are written unchanged.
        const std::filesystem::path file = directory_ / "notes file.md";
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    void SetUp() override {
        // The directory name joins the run's random seed and the test's name, so tests do not
        // share files and are kept apart across runs with different seeds.
        directory_ = std::filesystem::temp_directory_path() /
                     ("zarvo-parse-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }
    // Removes the directory and everything the test made in it, FIFOs and symlinks included.
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::filesystem::path directory_;
};

TEST_F(ParsingFile, GivesTheTextTreeWithTheFileAsSource) {
    const std::string text = "# T\u00EDtulo\n\n| a |\n|---|\n| 1 |\n";
    const std::filesystem::path file = write(text);
    // Parsing a file gives the tree of parsing its text, with the file's absolute path as the
    // source of each location.
    const Document fromFile = Document::parsingFile(file);
    EXPECT_TRUE(fromFile.hasSameStructure(Document::parsing(text)));
    const SourceLocation start = fromFile.child(0)->range()->start();
    ASSERT_TRUE(start.source.has_value());
    EXPECT_EQ(start.source->path(), std::filesystem::absolute(file).string());
    EXPECT_EQ(start.description(), std::filesystem::absolute(file).string() + ":1:1");
}

TEST_F(ParsingFile, Encodings) {
    const Document plain = Document::parsing("caf\u00E9");
    // A UTF-8 byte order mark is dropped before parsing.
    EXPECT_TRUE(Document::parsingFile(write("\xEF\xBB\xBF"
                                            "caf\u00E9"))
                    .hasSameStructure(plain));
    // UTF-16 with a little-endian mark; the length of 10 keeps the zero bytes, which would end a C
    // string.
    EXPECT_TRUE(Document::parsingFile(write(std::string("\xFF\xFE"
                                                        "c\0a\0f\0\xE9\0",
                                                        10)))
                    .hasSameStructure(plain));
    // The same text in big-endian UTF-16 after its mark.
    EXPECT_TRUE(Document::parsingFile(write(std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10))).hasSameStructure(plain));
    // Ill-formed bytes become U+FFFD; the rest is kept.
    const Document damaged = Document::parsingFile(write("caf\xE9 ok"));
    EXPECT_EQ(plainTextOf(*damaged.child(0)), "caf\uFFFD ok");
}

TEST_F(ParsingFile, AMissingFileOrADirectoryThrows) {
    // A file that does not exist throws a filesystem_error.
    EXPECT_THROW(Document::parsingFile(directory_ / "missing.md"), std::filesystem::filesystem_error);
    try {
        Document::parsingFile(directory_);
        ADD_FAILURE() << "a directory parsed";
    } catch (const std::filesystem::filesystem_error& error) {
        // A directory is refused with is_a_directory, and the error names the path as given.
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
        EXPECT_EQ(error.path1(), directory_);
    }
}

// What is not a regular file, even behind a symlink, is refused before anything is read: a device
// that never ends, a FIFO that no one writes to (which would block), a directory. Each call runs in a
// child process given two seconds, so that a read that never ends ends with it.
TEST_F(ParsingFile, OnlyARegularFileIsRead) {
    const std::filesystem::path fifo = directory_ / "fifo.md";
    // Nothing ever writes to the FIFO, so opening it to read would block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path zeroes = directory_ / "zeroes.md";
    // /dev/zero never ends, so a read that went on would never stop.
    std::filesystem::create_symlink("/dev/zero", zeroes);
    const std::filesystem::path folder = directory_ / "folder.md";
    std::filesystem::create_directory(folder);
    const std::filesystem::path toFolder = directory_ / "to-folder.md";
    std::filesystem::create_directory_symlink(folder, toFolder);
    const std::filesystem::path toFile = directory_ / "to-file.md";
    std::filesystem::create_symlink(write("# Kept"), toFile);

    struct Case {
        std::filesystem::path path;
        std::errc code;  // of the filesystem_error; {} when the file parses
    };
    // The symlink to a regular file parses; every other path throws with the code beside it and
    // must name the path as given.
    const Case cases[] = {
        {zeroes, std::errc::invalid_argument}, {"/dev/zero", std::errc::invalid_argument},
        {fifo, std::errc::invalid_argument},   {folder, std::errc::is_a_directory},
        {toFolder, std::errc::is_a_directory}, {toFile, std::errc()},
    };
    // The exit codes start at 10, so each outcome has its own code apart from 0 and 1.
    enum Exit { parsed = 10, threwExpected, threwOther, threwSomethingElse };
    for (const Case& c : cases) {
        // Each case runs in a child process, so one that blocks or reads forever cannot stop the
        // test itself.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // In the child, alarm's SIGALRM kills the process after two seconds by default, and _exit
        // leaves without running the destructors and stdio flushes copied from the parent.
        if (child == 0) {
            ::alarm(2);
            try {
                const Document document = Document::parsingFile(c.path);
                ::_exit(document.childCount() == 1 ? parsed : threwOther);
            } catch (const std::filesystem::filesystem_error& error) {
                ::_exit(error.code() == c.code && error.path1() == c.path ? threwExpected : threwOther);
            } catch (...) {
                ::_exit(threwSomethingElse);
            }
        }
        int status = 0;
        // The parent waits for that child only before the next case.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by the alarm did not exit, so the call was still blocked or reading.
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << c.path << ": still reading when stopped";
            continue;
        }
        // A regular file must have parsed to its one heading; every other case must have thrown as
        // expected.
        EXPECT_EQ(WEXITSTATUS(status), c.code == std::errc() ? parsed : threwExpected) << c.path;
    }
}

// A file that opens but whose read fails: the process's own memory file fails with EIO at the
// unmapped address 0, where the read starts.
TEST_F(ParsingFile, AReadThatFailsThrowsLikeAFileThatCannotBeOpened) {
    const std::filesystem::path failing = "/proc/self/mem";
    // The file opens, so the failure can come only from the read.
    ASSERT_TRUE(std::ifstream(failing, std::ios::binary).is_open());
    try {
        Document::parsingFile(failing);
        ADD_FAILURE() << "a failed read parsed";
    } catch (const std::filesystem::filesystem_error& error) {
        // The failed read throws the same kind of error as a file that cannot be opened, with
        // io_error and the path.
        EXPECT_EQ(error.code(), std::errc::io_error);
        EXPECT_EQ(error.path1(), failing);
    }
}

}  // namespace
}  // namespace markdown
