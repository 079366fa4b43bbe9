// The HTML formatter: the fragment of every node type, the table, aside and attribute rules,
// escaping, and trees too deep for recursion.
#include "Markdown/Dumper/MarkupDumpOptions.h"
#include "Markdown/HTML/HTMLFormatter.h"
#include "Markdown/Markdown.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace markdown {
namespace {

using Options = HTMLFormatterOptions;

// One expectation: the source, the exact HTML the static formatter must return, and the options,
// which default to the empty set (no asides, no class parsing).
struct Case {
    const char* markdown;
    const char* html;
    HTMLFormatterOptions options = {};
};

// Each case is formatted from its source string with its own options. SCOPED_TRACE labels a
// failure with the source, and EXPECT_EQ keeps going, so one bad case does not hide the rest.
void expectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(HTMLFormatter::format(std::string_view(c.markdown), c.options), c.html);
    }
}

// The options are a bit set: parseAsides is 1, parseInlineAttributeClass is 2, and their union is
// 3. contains is a superset test, so the single member does not contain the union. Subtracting one
// member leaves the other. printEverything is the union of the two dump flags. A formatter built
// with options reports them unchanged.
TEST(PrinterOptions, MembersAndTheirUnion) {
    EXPECT_EQ(Options::parseAsides.rawValue(), 1u);
    EXPECT_EQ(Options::parseInlineAttributeClass.rawValue(), 2u);
    const Options both{Options::parseAsides, Options::parseInlineAttributeClass};
    EXPECT_EQ(both.rawValue(), 3u);
    EXPECT_TRUE(both.contains(Options::parseAsides));
    EXPECT_FALSE(Options::parseAsides.contains(both));
    EXPECT_EQ(both.subtracting(Options::parseAsides), Options::parseInlineAttributeClass);
    EXPECT_EQ(MarkupDumpOptions::printEverything,
              (MarkupDumpOptions{MarkupDumpOptions::printSourceLocations, MarkupDumpOptions::printUniqueIdentifiers}));
    EXPECT_TRUE(HTMLFormatter(both).options() == both);
}

// Every block ends in a newline. Headings keep only the text of emphasis ("# A *b*" gives "<h1>A
// b</h1>") and keep code spans as literal backticks. The fence info string becomes a language-
// class. A raw HTML block is copied with its & unescaped. start is written whenever the first
// number is not 1, 0 included. Items wrap their text in <p>, a task checkbox comes before that
// paragraph, and a bare "-" gives an empty item.
TEST(HTMLFormatter, BlockFragments) {
    expectAll({
        {"", ""},
        {"Hello *world* and **more** ~~gone~~",
         "<p>Hello <em>world</em> and <strong>more</strong> <del>gone</del></p>\n"},
        {"# A *b*", "<h1>A b</h1>\n"},
        {"### Run `make` now", "<h3>Run `make` now</h3>\n"},
        {"Setext\n===", "<h1>Setext</h1>\n"},
        {"> quoted", "<blockquote>\n<p>quoted</p>\n</blockquote>\n"},
        {"```\ncode\n```", "<pre><code>code\n</code></pre>\n"},
        {"```swift\nlet x = 1\n```", "<pre><code class=\"language-swift\">let x = 1\n</code></pre>\n"},
        {"    indented\n", "<pre><code>indented\n</code></pre>\n"},
        {"---", "<hr />\n"},
        {"<div>\nraw & <b>\n</div>", "<div>\nraw & <b>\n</div>\n"},
        {"- a\n- b", "<ul>\n<li><p>a</p>\n</li>\n<li><p>b</p>\n</li>\n</ul>\n"},
        {"1. a\n2. b", "<ol>\n<li><p>a</p>\n</li>\n<li><p>b</p>\n</li>\n</ol>\n"},
        {"3. three", "<ol start=\"3\">\n<li><p>three</p>\n</li>\n</ol>\n"},
        {"0. zero", "<ol start=\"0\">\n<li><p>zero</p>\n</li>\n</ol>\n"},
        {"- [x] done\n- [ ] open\n- plain",
         "<ul>\n<li><input type=\"checkbox\" disabled=\"\" checked=\"\" /> <p>done</p>\n</li>\n"
         "<li><input type=\"checkbox\" disabled=\"\" /> <p>open</p>\n</li>\n<li><p>plain</p>\n</li>\n</ul>\n"},
        {"-", "<ul>\n<li></li>\n</ul>\n"},
    });
}

// A link title is dropped, and an empty destination gives <a> with no href. An image drops its alt
// text, writes title only when one is given, and writes no src when the destination is empty.
// Inline attributes become a span whose data-attributes holds the raw attribute text.
TEST(HTMLFormatter, InlineFragments) {
    expectAll({
        {"`code`", "<p><code>code</code></p>\n"},
        {"a\nb", "<p>a\nb</p>\n"},
        {"a  \nb", "<p>a<br />\nb</p>\n"},
        {"[t](https://x.test \"Title\")", "<p><a href=\"https://x.test\">t</a></p>\n"},
        {"[t]()", "<p><a>t</a></p>\n"},
        {"<https://x.test>", "<p><a href=\"https://x.test\">https://x.test</a></p>\n"},
        {"![alt *text*](i.png \"T\")", "<p><img src=\"i.png\" title=\"T\" /></p>\n"},
        {"![alt](i.png)", "<p><img src=\"i.png\" /></p>\n"},
        {"![alt]()", "<p><img /></p>\n"},
        {"a <b>raw</b> c", "<p>a <b>raw</b> c</p>\n"},
        {"^[styled *text*](class: 'big')",
         "<p><span data-attributes=\"class: 'big'\">styled <em>text</em></span></p>\n"},
    });
}

// Only outputs that hold &, <, > or " differ from writing every value as stored.
TEST(HTMLFormatter, EscapesTextCodeAndAttributeValuesButNotRawHTML) {
    // &, < and > are escaped in text, code spans, code blocks and headings. The info string, href,
    // src, title, data-attributes and class also turn " into &quot;. The entities in the quote's
    // source come out as &lt; and &gt; again. A raw HTML block keeps "&amp; <" as written, while
    // inline HTML keeps its tags but the text between them is escaped.
    expectAll({
        {"1 < 2 & 3 > 0", "<p>1 &lt; 2 &amp; 3 &gt; 0</p>\n", {}},
        {"`a<b>&`", "<p><code>a&lt;b&gt;&amp;</code></p>\n"},
        {"```c\"><script>\nif (a < b && c)\n```",
         "<pre><code class=\"language-c&quot;&gt;&lt;script&gt;\">if (a &lt; b &amp;&amp; c)\n</code></pre>\n"},
        {"# 1 < 2", "<h1>1 &lt; 2</h1>\n"},
        {"[x](<a\"b&c>)", "<p><a href=\"a&quot;b&amp;c\">x</a></p>\n"},
        {"![x](<s\"rc> 'ti\"tle<')", "<p><img src=\"s&quot;rc\" title=\"ti&quot;tle&lt;\" /></p>\n"},
        {"^[x](class: \"a\\\"b\")",
         "<p><span data-attributes=\"class: &quot;a\\&quot;b&quot;\" class=\"a&quot;b\">x</span></p>\n",
         Options::parseInlineAttributeClass},
        {"> Tag&lt;b&gt;: x", "<blockquote>\n<p>Tag&lt;b&gt;: x</p>\n</blockquote>\n", {}},
        {"<div>&amp; <</div>\n\nand <i>&</i>", "<div>&amp; <</div>\n<p>and <i>&amp;</i></p>\n"},
    });
}

// With parseAsides, a quote whose first paragraph starts with one word and a colon becomes an
// aside: the word goes into data-kind and "Note:" leaves the text, so nothing after it gives an
// empty <p></p>. Two words, or an emphasized word, keep the blockquote, as does the empty option
// set. Nested quotes become nested asides.
TEST(HTMLFormatter, Asides) {
    expectAll({
        {"> Note: Hello", "<aside data-kind=\"Note\">\n<p>Hello</p>\n</aside>\n", Options::parseAsides},
        {"> Note:", "<aside data-kind=\"Note\">\n<p></p>\n</aside>\n", Options::parseAsides},
        {"> Remember: x\n>\n> more", "<aside data-kind=\"Remember\">\n<p>x</p>\n<p>more</p>\n</aside>\n",
         Options::parseAsides},
        {"> Two words: x", "<blockquote>\n<p>Two words: x</p>\n</blockquote>\n", Options::parseAsides},
        {"> **Note**: x", "<blockquote>\n<p><strong>Note</strong>: x</p>\n</blockquote>\n", Options::parseAsides},
        {"> Note: Hello", "<blockquote>\n<p>Note: Hello</p>\n</blockquote>\n", {}},
        {"> Tip: a\n>\n> > Warning: b",
         "<aside data-kind=\"Tip\">\n<p>a</p>\n<aside data-kind=\"Warning\">\n<p>b</p>\n</aside>\n</aside>\n",
         Options::parseAsides},
    });
    // Smart punctuation turns typed quotes into curly ones, so texts with '"' are built here.
    EXPECT_EQ(HTMLFormatter::format(Paragraph(Text("say \"<hi>\""))), "<p>say &quot;&lt;hi&gt;&quot;</p>\n");
    // The " belongs to the single kind word, and it is escaped to &quot; inside data-kind.
    EXPECT_EQ(HTMLFormatter::format(BlockQuote(Paragraph(Text("a\"b: x"))), Options::parseAsides),
              "<aside data-kind=\"a&quot;b\">\n<p>x</p>\n</aside>\n");
}

// A class attribute is added only when the option is set and the value of class is a quoted
// string, in single or double quotes. Other keys and a trailing comma are allowed. A numeric
// class, or text that does not parse, leaves only data-attributes.
TEST(HTMLFormatter, InlineAttributeClass) {
    const Options both{Options::parseAsides, Options::parseInlineAttributeClass};
    expectAll({
        {"^[t](class: \"big\")", "<p><span data-attributes=\"class: &quot;big&quot;\" class=\"big\">t</span></p>\n",
         Options::parseInlineAttributeClass},
        {"^[t](class: 'big', size: 2,)",
         "<p><span data-attributes=\"class: 'big', size: 2,\" class=\"big\">t</span></p>\n", both},
        {"^[t](size: 2)", "<p><span data-attributes=\"size: 2\">t</span></p>\n", Options::parseInlineAttributeClass},
        {"^[t](class: 2)", "<p><span data-attributes=\"class: 2\">t</span></p>\n", Options::parseInlineAttributeClass},
        {"^[t](not json)", "<p><span data-attributes=\"not json\">t</span></p>\n", Options::parseInlineAttributeClass},
        {"^[t](class: 'big')", "<p><span data-attributes=\"class: 'big'\">t</span></p>\n", {}},
    });
}

// The delimiter row sets the align of every cell in its column, and a plain "---" gives no align.
// A table with no body rows writes no tbody at all.
TEST(HTMLFormatter, Tables) {
    expectAll({
        {"| a | b |\n|:--|--:|\n| 1 | 2 |",
         "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n<th align=\"right\">b</th>\n</tr>\n</thead>\n<tbody>\n"
         "<tr>\n<td align=\"left\">1</td>\n<td align=\"right\">2</td>\n</tr>\n</tbody>\n</table>\n"},
        {"| a | b |\n|---|:-:|",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th align=\"center\">b</th>\n</tr>\n</thead>\n</table>\n"},
    });
}

TEST(HTMLFormatter, CellSpansAndCellsOutsideTheirColumns) {
    using Cell = Table::Cell;
    // Cell(2, 1, ...) gives colspan 2 and Cell(1, 2, ...) gives rowspan 2. The Cell(0, 1, {}) it
    // covers writes nothing, so "z" still takes the third column's right alignment.
    const Table table({TableColumnAlignment::left, TableColumnAlignment::center, TableColumnAlignment::right},
                      Table::Head(Cell(Text("a")), Cell(Text("b")), Cell(Text("c"))),
                      Table::Body(Table::Row(Cell(2, 1, {Text("wide")}), Cell(0, 1, {}), Cell(Text("z"))),
                                  Table::Row(Cell(1, 2, {Text("tall")}), Cell(Text("y")), Cell(Text("z")))));
    // Each cell keeps its own column's alignment after a covered one.
    EXPECT_EQ(HTMLFormatter::format(table),
              "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n<th align=\"center\">b</th>\n"
              "<th align=\"right\">c</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td align=\"left\" colspan=\"2\">wide</td>\n"
              "<td align=\"right\">z</td>\n</tr>\n<tr>\n<td align=\"left\" rowspan=\"2\">tall</td>\n"
              "<td align=\"center\">y</td>\n<td align=\"right\">z</td>\n</tr>\n</tbody>\n</table>\n");

    // A cell alone, or past the alignments, writes nothing at all.
    EXPECT_EQ(HTMLFormatter::format(Cell(Text("alone"))), "");
    // An edit through the head's own handle leaves the alignment list one entry short.
    const Table narrow({}, Table::Head(Cell(Text("a"))), Table::Body());
    // head is a value copy, and appendCell builds a new tree reached through head.root(). That
    // tree has two head cells but one alignment, so the output shows only "a".
    Table::Head head = narrow.head();
    head.appendCell(Cell(Text("extra")));
    const Table grown = *head.root().as<Table>();
    ASSERT_EQ(grown.columnAlignments().size(), 1u);
    EXPECT_EQ(HTMLFormatter::format(grown), "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n</table>\n");
}

// Custom blocks, block directives and the two Doxygen nodes write only their children, and the
// custom inline writes nothing. A symbol link writes an escaped code element, while the one whose
// destination was set to nullopt writes nothing. The path {0, 0} picks the paragraph inside the
// custom block.
TEST(HTMLFormatter, NodesWithoutTagsAndSymbolLinks) {
    SymbolLink withoutDestination;
    withoutDestination.setDestination(std::nullopt);
    const Document document(CustomBlock(Paragraph(Text("in custom"), CustomInline("custom inline"))),
                            BlockDirective("Dir", "a: 1", Paragraph(Text("in directive"))),
                            DoxygenParameter("p", Paragraph(Text("param"))),
                            DoxygenReturns(Paragraph(SymbolLink("a<b"), withoutDestination)));
    EXPECT_EQ(HTMLFormatter::format(document),
              "<p>in custom</p>\n<p>in directive</p>\n<p>param</p>\n<p><code>a&lt;b</code></p>\n");
    // A node that is not a document writes its own fragment.
    EXPECT_EQ(HTMLFormatter::format(*document.child({0, 0})), "<p>in custom</p>\n");
}

// Wide nodes keep their children in chunks: parsed ones in the document's arena, edited and built
// ones on the heap, and the rebuilt quote of an aside is edited wide too.
TEST(HTMLFormatter, WideNodesParsedEditedAndBuilt) {
    constexpr int kCount = 3000;  // more than one level of chunks below the document
    std::string markdown;
    std::string html;
    std::vector<RawMarkupRef> built;
    for (int i = 0; i < kCount; ++i) {
        // The blank line makes each line its own paragraph. The expected HTML and the raw-built
        // paragraphs are made alongside, in the same order.
        markdown += "p" + std::to_string(i) + "\n\n";
        html += "<p>p" + std::to_string(i) + "</p>\n";
        built.push_back(fixtures::rawNode(MarkupKind::paragraph, {fixtures::rawText("p" + std::to_string(i))}));
    }
    // The parsed document, the source string and a root built from raw nodes must all give the
    // same HTML.
    const Document parsed = Document::parsing(markdown);
    EXPECT_EQ(HTMLFormatter::format(parsed), html);
    EXPECT_EQ(HTMLFormatter::format(std::string_view(markdown)), html);
    EXPECT_EQ(HTMLFormatter::format(Document(MarkupData::makeRoot(fixtures::rawNode(MarkupKind::document, built)))),
              html);

    // Path {1500, 0} is the text of paragraph 1500. setString leaves parsed unchanged, and
    // text.root() is the edited document.
    Text text = *parsed.child({1500, 0})->as<Text>();
    text.setString("edited");
    std::string editedHTML = html;
    // "<p>p1500<" is 9 characters long, and only it is swapped for "<p>edited<".
    editedHTML.replace(editedHTML.find("<p>p1500<"), 9, "<p>edited<");
    EXPECT_EQ(HTMLFormatter::format(text.root()), editedHTML);

    // The "Note:" paragraph plus 40 more, q0 to q39, each after a blank ">" line, so the aside
    // holds 41 paragraphs.
    std::string quote = "> Note: first\n";
    std::string aside = "<aside data-kind=\"Note\">\n<p>first</p>\n";
    for (int i = 0; i < 40; ++i) {
        quote += ">\n> q" + std::to_string(i) + "\n";
        aside += "<p>q" + std::to_string(i) + "</p>\n";
    }
    EXPECT_EQ(HTMLFormatter::format(std::string_view(quote), Options::parseAsides), aside + "</aside>\n");
}

// 100000 '>' characters nest 100000 quotes. "deep" has no colon, so with parseAsides on none of
// them becomes an aside.
TEST(HTMLFormatter, WritesAHundredThousandNestedQuotesAndListItems) {
    constexpr int kDepth = 100000;
    const Document quotes = Document::parsing(std::string(kDepth, '>') + " deep");
    const std::string quoteHTML = HTMLFormatter::format(quotes, Options::parseAsides);
    std::string expected;
    for (int i = 0; i < kDepth; ++i) {
        expected += "<blockquote>\n";
    }
    expected += "<p>deep</p>\n";
    for (int i = 0; i < kDepth; ++i) {
        expected += "</blockquote>\n";
    }
    EXPECT_EQ(quoteHTML, expected);

    std::string list;
    // Each "- " opens one more nested item, and "x" sits in the innermost one.
    for (int i = 0; i < kDepth; ++i) {
        list += "- ";
    }
    list += "x";
    const std::string listHTML = HTMLFormatter::format(std::string_view(list));
    // The 18 characters are "<ul>\n" (5), "<li>" (4), "<ul>\n" (5) and "<li>" (4). A nested list
    // starts straight inside its item, with no <p>.
    EXPECT_EQ(listHTML.substr(0, 18), "<ul>\n<li><ul>\n<li>");
    std::size_t items = 0;
    // ++at starts the next search one character past the last match, so each "<li>" is counted
    // once.
    for (std::size_t at = 0; (at = listHTML.find("<li>", at)) != std::string::npos; ++at) {
        ++items;
    }
    EXPECT_EQ(items, static_cast<std::size_t>(kDepth));
}

}  // namespace
}  // namespace markdown
