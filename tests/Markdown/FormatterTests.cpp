// The Markdown formatter: options, the output machinery, blocks, inlines and tables, as exact
// output strings.
#include "Markdown/Formatter/MarkupFormatter.h"
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

#include <limits>

namespace markdown {
namespace {

using Options = MarkupFormatter::Options;
using LineLimit = Options::PreferredLineLimit;
using Splitting = LineLimit::SplittingElement;

// Builds default options and hands them to change for editing. It takes a plain function pointer,
// so only lambdas without captures convert to it.
Options with(void (*change)(Options&)) {
    Options options;
    change(options);
    return options;
}

// Default options apart from a preferred line limit. As the soft-wrap cases show, softBreak wraps
// with a bare newline and hardBreak ends each wrapped line with two spaces.
Options lineLimit(int64_t maxLength, Splitting splitting = Splitting::softBreak) {
    Options options;
    options.preferredLineLimit = LineLimit(maxLength, splitting);
    return options;
}

// MARK: - Options

TEST(FormatterOptions, ThematicBreakLengthIsNeverBelowThree) {
    // Each pair is the length given to the constructor and the length it stores: 0, 1 and 2 are
    // raised to 3, while 3, 4 and 7 are kept as given.
    for (auto [given, stored] :
         std::vector<std::pair<uint64_t, uint64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 4}, {7, 7}}) {
        // The last of the six constructor arguments is the thematic break length; only that field
        // is checked here.
        const Options options(Options::UnorderedListMarker::dash, Options::OrderedListNumerals::allSame(1),
                              Options::UseCodeFence::always, std::nullopt, Options::ThematicBreakCharacter::dash,
                              given);
        EXPECT_EQ(options.thematicBreakLength, stored) << given;
    }
}

TEST(FormatterOptions, DefaultsAreTheDocumentedOnes) {
    const Options& options = Options::defaultOptions();
    // defaultOptions hands back the same object on every call, so comparing addresses is enough to
    // prove it is shared.
    EXPECT_EQ(&options, &Options::defaultOptions());
    EXPECT_EQ(options.orderedListNumerals, Options::OrderedListNumerals::allSame(1));
    EXPECT_EQ(options.unorderedListMarker, Options::UnorderedListMarker::dash);
    EXPECT_EQ(options.useCodeFence, Options::UseCodeFence::always);
    EXPECT_EQ(options.defaultCodeBlockLanguage, std::nullopt);
    // Five is the length a default thematic break prints, as in the "a\n\n-----" case further
    // down.
    EXPECT_EQ(options.thematicBreakLength, 5u);
    EXPECT_EQ(options.emphasisMarker, Options::EmphasisMarker::star);
    EXPECT_TRUE(options.condenseAutolinks);
    EXPECT_EQ(options.preferredHeadingStyle, Options::PreferredHeadingStyle::atx);
    // With no limit set, nothing wraps: the soft-wrap cases all pass a limit through lineLimit.
    EXPECT_EQ(options.preferredLineLimit, std::nullopt);
    EXPECT_EQ(options.customLinePrefix, "");
    EXPECT_EQ(options.doxygenCommandPrefix, Options::DoxygenCommandPrefix::backslash);
    EXPECT_EQ(options.adjacentDoxygenCommandsSpacing, Options::AdjacentDoxygenCommandsSpacing::singleNewline);
}

// Raw values are the hyphenated spellings. Matching is exact, so the enumerator's own name, a
// different letter case and an empty string all give nullopt.
TEST(FormatterOptions, RawValuesMatchExactly) {
    EXPECT_EQ(fromRawValue<Options::UseCodeFence>("when-language-present"),
              Options::UseCodeFence::onlyWhenLanguageIsPresent);
    for (const char* unknown : {"onlyWhenLanguageIsPresent", "Always", ""}) {
        EXPECT_EQ(fromRawValue<Options::UseCodeFence>(unknown), std::nullopt) << unknown;
    }
    EXPECT_EQ(fromRawValue<Splitting>("hard-break"), Splitting::hardBreak);
    // The comparison is against an ordered array, so allCases must also list softBreak before
    // hardBreak.
    EXPECT_EQ(allCases<Splitting>(), (std::array{Splitting::softBreak, Splitting::hardBreak}));
    EXPECT_EQ(rawValue(Options::DoxygenCommandPrefix::backslash), "\\");
    EXPECT_EQ(rawValue(Options::DoxygenCommandPrefix::at), "@");
    EXPECT_EQ(rawValue(Options::AdjacentDoxygenCommandsSpacing::separateParagraphs), "separate-paragraphs");
    EXPECT_EQ(allCases<Options::ThematicBreakCharacter>().size(), 3u);
}

// A limit of 1 is kept as given. A limit of 0 must end the process, and the empty pattern accepts
// whatever message it prints.
TEST(FormatterOptionsDeathTest, ALineLimitBelowOneStopsTheProgram) {
    EXPECT_EQ(LineLimit(1, Splitting::softBreak).maxLength, 1);
    EXPECT_DEATH(LineLimit(0, Splitting::softBreak), "");
}

// MARK: - Exact output

struct Case {
    // Streamed into each failure message so the failing case can be found.
    const char* name;
    Markup node;
    Options options;
    std::string expected;
};

// Each node is formatted with its own options and must equal the expected string exactly, trailing
// spaces included.
void expectOutputs(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(c.node.format(c.options), c.expected) << c.name;
    }
}

// A paragraph holding one text node, the usual shape for the inline and escaping cases.
Paragraph paragraph(const std::string& text) { return Paragraph(Text(text)); }
Document parsed(const std::string& text) { return Document::parsing(text); }

// The blank line between blocks takes the prefix of the block that follows. With the "// " prefix
// it prints "// " with its trailing space, and inside a list item it prints the two-space content
// indent.
TEST(FormatterMachinery, PrintsPendingNewlinesWithThePrefixOfWhatFollows) {
    expectOutputs({
        {"empty document", Document(), {}, ""},
        {"heading", Document(Heading(1, Text("A"))), {}, "# A"},
        {"two paragraphs", Document(paragraph("a"), paragraph("b")), {}, "a\n\nb"},
        {"custom prefix", Document(paragraph("a"), paragraph("b")),
         with([](Options& o) { o.customLinePrefix = "// "; }), "// a\n// \n// b"},
        {"item with two paragraphs",
         Document(UnorderedList(ListItem(std::nullopt, paragraph("a"), paragraph("b")))),
         {},
         "- a\n  \n  b"},
        {"soft break in a quote", parsed("> a\n> b"), {}, "> a\n> b"},
        {"nested unordered lists", parsed("- a\n  - b\n    c"), {}, "- a\n  - b\n    c"},
        {"ordered item content", parsed("1. a\n   b"), {}, "1. a\n   b"},
        {"quote in a quote", parsed("> > a\n> > b"), {}, "> > a\n> > b"},
    });
}

// With limit 10, "aaaa bbbb" (9 characters) fits but adding " cccc" would reach 14, so cccc moves
// down. With limit 9, the 9-character line already counts as too long, so a line must stay
// strictly under the limit. Words that would start a block at the head of a new line are escaped:
// -, 1. and *. The "> " prefix counts toward the length. A text joined to an emphasis with no
// space has no point to break at, so it stays over the limit. A space that would open a wrapped
// line is written as &#32;.
TEST(FormatterMachinery, SoftWrapsAtThePreferredLineLimit) {
    expectOutputs({
        {"soft break", Document(paragraph("aaaa bbbb cccc")), lineLimit(10), "aaaa bbbb\ncccc"},
        {"hard break", Document(paragraph("aaaa bbbb cccc")), lineLimit(10, Splitting::hardBreak),
         "aaaa  \nbbbb  \ncccc"},
        {"reaching the limit is too long", Document(paragraph("aaaa bbbb")), lineLimit(9), "aaaa\nbbbb"},
        {"a tab is a space", Document(paragraph("a\tb")), lineLimit(80), "a b"},
        {"two spaces stay", Document(paragraph("a  b")), lineLimit(80), "a  b"},
        {"headings never wrap", Document(Heading(2, Text("aaaa bbbb cccc dddd"))), lineLimit(5),
         "## aaaa bbbb cccc dddd"},
        {"code span moved whole", Document(Paragraph(Text("see "), InlineCode("a b"))), lineLimit(8), "see\n`a b`"},
        {"soft breaks become spaces", parsed("aaaa\nbbbb"), lineLimit(80), "aaaa bbbb"},
        {"wrapped words do not open blocks", Document(paragraph("aaaa - bbbb 1. cccc * dddd")), lineLimit(6),
         "aaaa\n\\-\nbbbb\n1\\.\ncccc\n\\*\ndddd"},
        {"the prefix counts", parsed("> aaaa bbbb"), lineLimit(9), "> aaaa\n> bbbb"},
        {"no break where the text has no space", Document(Paragraph(Text("aaaa"), Emphasis(Text("bbbbbbbbbb")))),
         lineLimit(8), "aaaa*bbbbbbbbbb*"},
        {"a leading space at a line start", Document(Paragraph(Emphasis(Text("aaaaaaa")), Text("  b"))), lineLimit(9),
         "*aaaaaaa*\n&#32;b"},
        {"no empty line after a hard break", Document(Paragraph(Text("aaaa"), LineBreak(), Text("bbbb"))), lineLimit(5),
         "aaaa  \nbbbb"},
    });
}

// The link holds a soft break, so it spans two lines. The space before it turns into a newline,
// and the whole link is printed again from the start of the new line.
TEST(FormatterMachinery, ReprintsAnAtomicInlineThatBrokeALine) {
    const Document link(Paragraph(Text("see "), Link("u", Text("the"), SoftBreak(), Text("link"))));
    EXPECT_EQ(link.format(), "see\n[the\nlink](u)");
    // Only after a space: a newline reads back as one.
    EXPECT_EQ(Document(Paragraph(Text("see"), Link("u", Text("the"), SoftBreak(), Text("link")))).format(),
              "see[the\nlink](u)");
    // The first child stays where it is.
    EXPECT_EQ(Document(Paragraph(Link("u", Text("the"), SoftBreak(), Text("link")))).format(), "[the\nlink](u)");
}

// A child formats in its place, so the second paragraph also carries the blank line that separates
// it from the first. The paragraph inside the quote keeps its "> " prefixes. Under a line limit,
// the soft break in "a\nb" prints nothing on its own.
TEST(FormatterMachinery, FormatsANodeInItsPlace) {
    const Document document = parsed("a\n\nb\n\n> c\n> d");
    EXPECT_EQ(document.child(1)->format(), "\n\nb");
    EXPECT_EQ(document.child({2, 0})->format(), "> c\n> d");
    EXPECT_EQ(parsed("a\nb").child({0, 1})->format(lineLimit(10)), "");
    EXPECT_EQ(Text("a").format(), "a");
    // Each text prints itself, not the run of texts it begins.
    const Paragraph texts(Text("a"), Text("b"));
    // Two adjacent text nodes each give only their own content, and together they join with no
    // separator.
    EXPECT_EQ(texts.child(0)->format(), "a");
    EXPECT_EQ(texts.child(1)->format(), "b");
    EXPECT_EQ(texts.format(), "ab");
}

// The formatter can be copied, assigned and moved like a value, as these static checks require
// before any output is compared.
TEST(FormatterMachinery, AFormatterIsACopyableValue) {
    static_assert(std::is_copy_constructible_v<MarkupFormatter> && std::is_copy_assignable_v<MarkupFormatter>);
    static_assert(std::is_move_constructible_v<MarkupFormatter> && std::is_move_assignable_v<MarkupFormatter>);
    const Options options = with([](Options& o) { o.customLinePrefix = "// "; });
    const Document first = parsed("# *Title*\n\n> - a [b\nc](u)");
    const Document second = parsed("1. x\n\n   ```\n   y\n   ```");
    // Allocated on the heap so that reset, below, really frees the original while the copy lives
    // on.
    auto original = std::make_unique<MarkupFormatter>(options);
    original->visit(first);
    // The copy goes on from the same output, apart: each keeps printing into its own.
    MarkupFormatter copy = *original;
    EXPECT_EQ(copy.formattingOptions.customLinePrefix, "// ");
    // At the moment of copying, both formatters stand at the same line.
    EXPECT_EQ(copy.state().lineNumber, original->state().lineNumber);
    original->visit(second);
    const std::string both = original->result();
    // The original's later visit to second leaves the copy untouched: the copy still holds exactly
    // first formatted alone.
    EXPECT_EQ(copy.result(), first.format(options));
    // Nothing of the copy's lies in the original's memory.
    original.reset();
    // The original is gone, yet the copy goes on from its own state. Visiting second gives the
    // same text the original built before it was freed.
    copy.visit(second);
    EXPECT_EQ(copy.result(), both);
    MarkupFormatter assigned;
    assigned.visit(second);
    // Assignment replaces everything assigned had printed before, so its result equals both rather
    // than second followed by both.
    assigned = copy;
    EXPECT_EQ(assigned.result(), both);
    MarkupFormatter moved = std::move(copy);
    moved.visit(first);
    assigned.visit(first);
    // Both formatters were at both when first was visited, so their outputs match. Adding first
    // must change the text, which rules out a visit that prints nothing.
    EXPECT_EQ(moved.result(), assigned.result());
    EXPECT_NE(moved.result(), both);
}

TEST(FormatterBlocks, CodeBlocks) {
    // Builds options with a fence policy and, optionally, a default code block language.
    const auto fence = [](Options::UseCodeFence use, std::optional<std::string> language = std::nullopt) {
        Options options;
        options.useCodeFence = use;
        options.defaultCodeBlockLanguage = std::move(language);
        return options;
    };
    using Use = Options::UseCodeFence;
    // Indented blocks drop leading and trailing empty lines and print nothing when no line is
    // left, while fenced blocks keep them. A default language does not count as present for
    // onlyWhenLanguageIsPresent, but a language given on the block does, even an empty one. The
    // fence is longer than any backtick run in the code: runs of 3 and 4 give a fence of 5. An
    // info string holding a backtick switches the fence to tildes, four of them because the code
    // holds three. In indented output every newline character ends a line: CR LF, CR, VT, FF,
    // U+0085, U+2028 and U+2029.
    expectOutputs({
        {"fenced", CodeBlock("json", "{}\n"), {}, "```json\n{}\n```"},
        {"indented", CodeBlock("json", "{}\n"), fence(Use::never), "    {}"},
        {"indented empty line", CodeBlock("a\n\nb\n"), fence(Use::never), "    a\n    \n    b"},
        {"indented drops outer empty lines", CodeBlock("\n\na\n\n"), fence(Use::never), "    a"},
        {"indented without lines", CodeBlock("\n"), fence(Use::never), ""},
        {"fenced empty line", CodeBlock("\n"), {}, "```\n\n```"},
        {"fenced keeps outer empty lines", CodeBlock("\n\na\n\n"), {}, "```\n\n\na\n\n```"},
        {"fenced empty code", CodeBlock(""), {}, "```\n```"},
        {"default language never fences", CodeBlock("x\n"), fence(Use::onlyWhenLanguageIsPresent, "sh"), "    x"},
        {"empty language fences", CodeBlock("", "x\n"), fence(Use::onlyWhenLanguageIsPresent), "```\nx\n```"},
        {"default language fills the info", CodeBlock("x\n"), fence(Use::always, "sh"), "```sh\nx\n```"},
        {"no language anywhere", CodeBlock("x\n"), {}, "```\nx\n```"},
        {"fence longer than the code's", CodeBlock("a\n```\n````b\n"), {}, "`````\na\n```\n````b\n`````"},
        {"tildes for a backtick info", CodeBlock("a`b", "~~~\n"), {}, "~~~~a`b\n~~~\n~~~~"},
        {"in a list item", parsed("- ```\n  x\n  ```"), {}, "- ```\n  x\n  ```"},
        {"indented lines end at a carriage return and line feed", CodeBlock("a\r\nb\r\n"), fence(Use::never),
         "    a\n    b"},
        {"indented lines end at every newline character", CodeBlock("a\rb\vc\fd\u0085e\u2028f\u2029g\n"),
         fence(Use::never), "    a\n    b\n    c\n    d\n    e\n    f\n    g"},
    });
}

TEST(FormatterBlocks, HeadingsBreaksAndHTML) {
    // Options that ask for setext headings; the cases below show levels above 2 still printing as
    // atx.
    const Options setext = with([](Options& o) { o.preferredHeadingStyle = Options::PreferredHeadingStyle::setext; });
    // The setext underline is as long as the printed line, prefix included: "> Title" is 7
    // characters, so the underline has 7 "=". Levels are clamped to 1 through 6, and -4 becomes
    // level 1. In a level-2 heading with a soft break, the underline matches only the last line,
    // "b". A thematic break that opens a dash item prints with stars, since "- -----" would itself
    // read as a thematic break. HTML blocks lose their outer empty lines and keep the inner ones.
    // Only CR, LF and CR LF end an HTML line: U+2028 and VT stay inside it.
    expectOutputs({
        {"setext 1", Document(Heading(1, Text("Title"))), setext, "Title\n====="},
        {"setext in a quote", Document(BlockQuote(Heading(1, Text("Title")))), setext, "> Title\n> ======="},
        {"setext 3 is atx", Document(Heading(3, Text("T"))), setext, "### T"},
        {"level 0 clamps", Document(Heading(0, Text("a"))), {}, "# a"},
        {"level 9 clamps", Document(Heading(9, Text("a"))), {}, "###### a"},
        {"setext level 0 clamps", Document(Heading(-4, Text("a"))), setext, "a\n="},
        {"soft break in an atx heading", Document(Heading(3, Text("a"), SoftBreak(), Text("b"))), {}, "### a b"},
        {"soft break keeps a level 2 heading underlined", parsed("a\nb\n---"), {}, "a\nb\n-"},
        {"thematic break", Document(paragraph("a"), ThematicBreak()), {}, "a\n\n-----"},
        {"thematic break options", Document(ThematicBreak()), with([](Options& o) {
             o.thematicBreakCharacter = Options::ThematicBreakCharacter::underline;
             o.thematicBreakLength = 3;
         }),
         "___"},
        {"break first in an item", parsed("- ***"), {}, "- *****"},
        {"html then paragraph", Document(HTMLBlock("<div>\n</div>\n"), paragraph("p")), {}, "<div>\n</div>\n\np"},
        {"html at the end", Document(paragraph("p"), HTMLBlock("<hr>\n")), {}, "p\n\n<hr>"},
        {"empty html", Document(HTMLBlock("\n\n")), {}, ""},
        {"html lines end at a carriage return and line feed", Document(HTMLBlock("<a>\r\n<b>\r\n")), {}, "<a>\n<b>"},
        {"html lines end only where the parser ends a line",
         Document(HTMLBlock("<a>\u2028<b>\v\n")),
         {},
         "<a>\u2028<b>\v"},
        {"html keeps empty lines inside", Document(HTMLBlock("\r\n<a>\r\n\r\n<b>\r")), {}, "<a>\n\n<b>"},
    });
}

TEST(FormatterBlocks, AThematicBreakLengthNoOutputCouldHoldIsClamped) {
    Options options;
    // The largest length is clamped to 1 << 20, that is 1,048,576 dashes, while 80 is kept as
    // given.
    options.thematicBreakLength = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(Document(ThematicBreak()).format(options), std::string(1 << 20, '-'));
    options.thematicBreakLength = 80;
    EXPECT_EQ(Document(ThematicBreak()).format(options), std::string(80, '-'));
}

TEST(FormatterBlocks, QuotesAndLists) {
    // Builds options with the given ordered-list numbering.
    const auto numerals = [](Options::OrderedListNumerals given) {
        Options options;
        options.orderedListNumerals = given;
        return options;
    };
    const Document abc = parsed("7. a\n8. b\n9. c");
    // allSame(1) prints 1 for every item, whatever numbers were parsed (here 7, 8 and 9).
    // incrementing(3) counts up 3, 4, 5. Starting at the largest uint64_t, the second item stays
    // at that value instead of wrapping to 0. A nested quote opens right after a paragraph line.
    // The paragraph after it needs a prefixed blank line, or it would continue the inner quote
    // lazily. Under item ten the content indent is four columns, so the nested item's continuation
    // sits at eight. A change of bullet marker or delimiter starts a new list, so the adjacent
    // lists are kept apart by blank lines.
    expectOutputs({
        {"all same", abc, {}, "1. a\n1. b\n1. c"},
        {"incrementing", abc, numerals(Options::OrderedListNumerals::incrementing(3)), "3. a\n4. b\n5. c"},
        {"numerals saturate", parsed("1. a\n1. b"),
         numerals(Options::OrderedListNumerals::incrementing(std::numeric_limits<uint64_t>::max())),
         "18446744073709551615. a\n18446744073709551615. b"},
        {"task list", parsed("- [x] a\n- [ ] b"), {}, "- [x] a\n- [ ] b"},
        {"marker option", parsed("- a"),
         with([](Options& o) { o.unorderedListMarker = Options::UnorderedListMarker::star; }), "* a"},
        {"paragraph then list", parsed("p\n\n- a"), {}, "p\n\n- a"},
        {"nested list", parsed("- a\n  - b"), {}, "- a\n  - b"},
        {"adjacent quotes", Document(BlockQuote(paragraph("a")), BlockQuote(paragraph("b"))), {}, "> a\n\n> b"},
        {"quote first in a quote", parsed("> > a"), {}, "> > a"},
        {"quote after a paragraph in a quote", parsed("> a\n>\n> > b\n>\n> c"), {}, "> a\n> > b\n> \n> c"},
        {"empty quote", parsed(">"), {}, ">"},
        {"empty quote in a quote", parsed("> a\n>\n> >"), {}, "> a\n> >"},
        {"quote in an item", parsed("- > q\n  > r"), {}, "- > q\n  > r"},
        {"other list kind in an item", parsed("1. a\n\n   - b\n     c"), {}, "1. a\n   - b\n     c"},
        {"ordered list under item ten", parsed("10. a\n    1. b\n       c"),
         numerals(Options::OrderedListNumerals::incrementing(10)), "10. a\n    10. b\n        c"},
        {"adjacent lists keep apart", parsed("- a\n+ b\n- c\n\n1. d\n1) e"), {}, "- a\n\n+ b\n\n- c\n\n1. d\n\n1) e"},
    });
}

TEST(FormatterBlocks, DirectivesAndDoxygenCommands) {
    // Doxygen commands that follow one another are parted by a blank line instead of a single
    // newline.
    const Options separate = with([](Options& o) {
        o.adjacentDoxygenCommandsSpacing = Options::AdjacentDoxygenCommandsSpacing::separateParagraphs;
    });
    const Document parameters(DoxygenParameter("x", paragraph("a")), DoxygenParameter("y", paragraph("b")));
    // A blank line is printed between a paragraph and a command even with default spacing. The
    // spacing option changes only command after command. Directive children are indented four
    // spaces inside braces per level. Without arguments a directive prints no parentheses, while
    // an empty argument string prints "()".
    expectOutputs({
        {"parameters", parameters, {}, "\\param x a\n\\param y b"},
        {"separate parameters", parameters, separate, "\\param x a\n\n\\param y b"},
        {"at prefix", Document(DoxygenReturns(paragraph("r"))),
         with([](Options& o) { o.doxygenCommandPrefix = Options::DoxygenCommandPrefix::at; }), "@returns r"},
        {"paragraph then command", Document(paragraph("p"), DoxygenNote(paragraph("n"))), {}, "p\n\n\\note n"},
        {"paragraph then command, separate", Document(paragraph("p"), DoxygenAbstract(paragraph("n"))), separate,
         "p\n\n\\abstract n"},
        {"discussion", Document(DoxygenDiscussion(paragraph("d"))), {}, "\\discussion d"},
        {"directive", Document(BlockDirective("Row", "a: 1", paragraph("x"))), {}, "@Row(a: 1) {\n    x\n}"},
        {"directive lines", Document(BlockDirective("D", "a: 1\nb: 2")), {}, "@D(a: 1\nb: 2)"},
        {"bare directive", Document(BlockDirective("Note")), {}, "@Note"},
        {"empty arguments", Document(BlockDirective("Note", "")), {}, "@Note()"},
        {"nested directive",
         Document(BlockDirective("A", std::nullopt, BlockDirective("B", std::nullopt, paragraph("x")))),
         {},
         "@A {\n    @B {\n        x\n    }\n}"},
    });
}

TEST(FormatterBlocks, DirectiveArgumentsPrintFromTheirParseIndex) {
    BlockDirective directive("D");
    // Each segment prints from its parse index: "@D(a: 1" from 3 gives "a: 1", and "  b: 2" from 2
    // gives "b: 2". The index 9 of "x" lies past its end, so that line is empty and the closing
    // parenthesis stands alone.
    directive.setArgumentText(DirectiveArgumentText(
        std::vector<DirectiveArgumentText::LineSegment>{{"@D(a: 1", 3}, {"  b: 2", 2}, {"x", 9}}));
    EXPECT_EQ(directive.format(), "@D(a: 1\nb: 2\n)");
}

TEST(FormatterBlocks, CustomNodesPrintTheirContent) {
    // The custom inline's "*c*" comes out unescaped, while a text node holding "*a*" is written as
    // "\*a\*" in the escaping cases.
    expectOutputs({
        {"custom block", Document(paragraph("a"), CustomBlock(paragraph("b"))), {}, "a\n\nb"},
        {"custom inline", Document(Paragraph(Text("a "), CustomInline("*c*"))), {}, "a *c*"},
    });
}

TEST(FormatterInlines, MarkersLinksAndBreaks) {
    const Options underline = with([](Options& o) { o.emphasisMarker = Options::EmphasisMarker::underline; });
    const Options noCondense = with([](Options& o) { o.condenseAutolinks = false; });
    // The destination equals the link text, which is the shape that condenses into an autolink.
    const Link autolink("https://x.test", Text("https://x.test"));
    // With condensing off, the same link prints in full. "foo" is not condensed either, even
    // though text and destination match. A destination with a space is wrapped in angle brackets,
    // an unbalanced parenthesis is escaped, and quotes in a title get backslashes. A symbol link
    // prints between double backticks, and one with no destination leaves them empty.
    expectOutputs({
        {"emphasis", Paragraph(Emphasis(Text("a"))), {}, "*a*"},
        {"underline", Paragraph(Emphasis(Text("a"))), underline, "_a_"},
        {"strong", Paragraph(Strong(Text("a"))), {}, "**a**"},
        {"strong underline", Paragraph(Strong(Text("a"))), underline, "__a__"},
        {"strikethrough", Paragraph(Strikethrough(Text("a"))), {}, "~a~"},
        {"emphasis in emphasis", parsed("*_a_*"), {}, "*_a_*"},
        {"autolink", Paragraph(autolink), {}, "<https://x.test>"},
        {"autolink not condensed", Paragraph(autolink), noCondense, "[https://x.test](https://x.test)"},
        {"not a URI stays a link", Paragraph(Link("foo", Text("foo"))), {}, "[foo](foo)"},
        {"no destination", Paragraph(Link(std::nullopt, std::nullopt, {Text("a")})), {}, "[a]()"},
        {"link title", Paragraph(Link("u", "t", {Text("a")})), {}, "[a](u \"t\")"},
        {"image", Paragraph(Image("s", "t", {Text("alt")})), {}, "![alt](s \"t\")"},
        {"destination with spaces", Paragraph(Link("a b", Text("x"))), {}, "[x](<a b>)"},
        {"unbalanced parenthesis", Paragraph(Link("a(b", Text("x"))), {}, "[x](a\\(b)"},
        {"title with quotes", Paragraph(Link("u", "say \"hi\"", {Text("x")})), {}, "[x](u \"say \\\"hi\\\"\")"},
        {"symbol link", Paragraph(SymbolLink("x")), {}, "``x``"},
        {"symbol link without destination", Paragraph(SymbolLink()), {}, "````"},
        {"hard break", Paragraph(Text("a"), LineBreak(), Text("b")), {}, "a  \nb"},
        {"soft break", Paragraph(Text("a"), SoftBreak(), Text("b")), {}, "a\nb"},
        {"inline attributes", Paragraph(InlineAttributes("a: 1", Text("t"))), {}, "^[t](a: 1)"},
        {"inline html", Paragraph(InlineHTML("<b>")), {}, "<b>"},
    });
}

TEST(FormatterInlines, CodeSpansTakeABacktickRunTheCodeDoesNotHold) {
    // The delimiter is the shortest backtick run the code does not contain. "a`b" holds a run of
    // 1, so it takes 2; "a`b``c" holds 1 and 2, so it takes 3. Code starting or ending with a
    // backtick, or with a space on both sides, gets one padding space on each side, which a reader
    // strips again. Code made only of spaces is left unpadded.
    expectOutputs({
        {"plain", Paragraph(InlineCode("a")), {}, "`a`"},
        {"inner backtick", Paragraph(InlineCode("a`b")), {}, "``a`b``"},
        {"runs of one and two", Paragraph(InlineCode("a`b``c")), {}, "```a`b``c```"},
        {"leading backtick", Paragraph(InlineCode("`a")), {}, "`` `a ``"},
        {"trailing backtick", Paragraph(InlineCode("a`")), {}, "`` a` ``"},
        {"spaces on both sides", Paragraph(InlineCode(" a ")), {}, "`  a  `"},
        {"only spaces", Paragraph(InlineCode("  ")), {}, "`  `"},
    });
}

TEST(FormatterInlines, TextEscapesOnlyWhatWouldReadAsMarkup) {
    // Wraps one string in a one-paragraph document.
    const auto text = [](const std::string& string) { return Document(paragraph(string)); };
    // Characters are escaped only where they could open markup here: "2 * 3", snake_case, "a < b"
    // and a bar in a paragraph stay as they are. "---" becomes "\-\--", since escaping the first
    // dash is enough to stop a break. A backslash before punctuation is doubled and the
    // punctuation escaped too. Four leading spaces start with &#32; so they do not read as
    // indented code. A "!" before a link is escaped so the link does not become an image.
    expectOutputs({
        {"emphasis", text("*a*"), {}, "\\*a\\*"},
        {"heading", text("# x"), {}, "\\# x"},
        {"ordered list", text("1. x"), {}, "1\\. x"},
        {"bullet", text("- x"), {}, "\\- x"},
        {"plus", text("+ x"), {}, "\\+ x"},
        {"quote", text("> x"), {}, "\\> x"},
        {"link", text("[a](b)"), {}, "\\[a](b)"},
        {"reference", text("[a]"), {}, "\\[a]"},
        {"definition", text("[a]: b"), {}, "\\[a]: b"},
        {"html", text("<b>"), {}, "\\<b>"},
        {"backslash before punctuation", text("a\\*"), {}, "a\\\\\\*"},
        {"trailing backslash", text("a\\"), {}, "a\\\\"},
        {"code", text("`x`"), {}, "\\`x\\`"},
        {"entity", text("&amp;"), {}, "\\&amp;"},
        {"underscores", text("_a_"), {}, "\\_a\\_"},
        {"strikethrough", text("~a~"), {}, "\\~a\\~"},
        {"setext underline", Document(Paragraph(Text("a"), SoftBreak(), Text("==="))), {}, "a\n\\==="},
        {"thematic break", text("---"), {}, "\\-\\--"},
        {"leading spaces", text("    x"), {}, "&#32;   x"},
        {"quotes stay straight", text("\"a\" 'b'"), {}, "\\\"a\\\" \\'b\\'"},
        {"trailing hashes of a heading", Document(Heading(2, Text("a #"))), {}, "## a \\#"},
        {"exclamation mark before a link", Document(Paragraph(Text("!"), Link("u", Text("a")))), {}, "\\![a](u)"},
        {"task box after a marker",
         Document(UnorderedList(ListItem(std::nullopt, paragraph("[x] a")))),
         {},
         "- \\[x] a"},
        {"prose",
         text("Plain prose: 2 * 3 = 6, snake_case, C:\\Users, a < b, a & b, a [1] or [2] note; wait!"),
         {},
         "Plain prose: 2 * 3 = 6, snake_case, C:\\Users, a < b, a & b, a [1] or [2] note; wait!"},
        {"unicode prose", text("中文，English 混排 * 号"), {}, "中文，English 混排 * 号"},
        {"brackets in link text", Document(Paragraph(Link("u", Text("a]b[c")))), {}, "[a\\]b\\[c](u)"},
        {"bar in a paragraph", text("a | b"), {}, "a | b"},
    });
}

// MARK: - Tables

Table::Row row(std::vector<std::string> texts) {
    // Each string becomes a cell holding a single text node; head, below, builds header cells the
    // same way.
    std::vector<Table::Cell> cells;
    for (const auto& text : texts) cells.push_back(Table::Cell(Text(text)));
    return Table::Row(cells);
}
Table::Head head(std::vector<std::string> texts) {
    std::vector<Table::Cell> cells;
    for (const auto& text : texts) cells.push_back(Table::Cell(Text(text)));
    return Table::Head(cells);
}

TEST(FormatterTables, PadsColumnsUnderTheirAlignments) {
    using A = TableColumnAlignment;
    // Cell(2, 1, …) spans two columns of the head. Cell(0, 1, …) is the place it covers and prints
    // nothing between its bars.
    const Table spans({}, Table::Head(Table::Cell(2, 1, {Text("ab")}), Table::Cell(0, 1, {})),
                      Table::Body(row({"abc", "defg"})));
    // The second body row's cell has a row span of 0, which prints as the ^ ditto mark.
    const Table ditto({}, head({"h"}), Table::Body(row({"x"}), Table::Row(Table::Cell(1, 0, {Text("y")}))));
    // Each column is as wide as its widest cell. Cells are always padded on the right, and
    // alignment shows only in the delimiter row, where ":-:" forces width 3. The spanning head
    // cell is padded to the widths it covers, 3 + 4 = 7. A short row gets a blank cell. Bars in
    // cells and in cell code are escaped, a lone "^" is escaped so it is not a ditto, and extra
    // alignments are ignored. The custom prefix leads each table line, not each cell.
    expectOutputs({
        {"alignments",
         Table({A::right, A::left}, head({"a", "bb"}), Table::Body(row({"ccc", "d"}))),
         {},
         "|a  |bb|\n|--:|:-|\n|ccc|d |"},
        {"center", Table({A::center}, head({"a"}), Table::Body(row({"b"}))), {}, "|a  |\n|:-:|\n|b  |"},
        {"column span", spans, {}, "|ab     ||\n|---|----|\n|abc|defg|"},
        {"ditto", ditto, {}, "|h|\n|-|\n|x|\n|^|"},
        {"head row span 0 prints its content",
         Table({}, Table::Head(Table::Cell(1, 0, {Text("h")})), Table::Body()),
         {},
         "|h|\n|-|"},
        {"short row", Table({}, head({"a", "b"}), Table::Body(row({"c"}))), {}, "|a|b|\n|-|-|\n|c| |"},
        {"soft break in a cell",
         Table({}, Table::Head(Table::Cell(Text("a"), SoftBreak(), Text("b"))), Table::Body()),
         {},
         "|a b|\n|---|"},
        {"after a paragraph",
         Document(paragraph("p"), Table({}, head({"a"}), Table::Body()), paragraph("q")),
         {},
         "p\n\n|a|\n|-|\n\nq"},
        {"bar in a cell", Table({}, head({"a|b"}), Table::Body(row({"`|`"}))), {}, "|a\\|b  |\n|------|\n|\\`\\|\\`|"},
        {"bar in cell code",
         Table({}, Table::Head(Table::Cell(InlineCode("a|b"))), Table::Body()),
         {},
         "|`a\\|b`|\n|------|"},
        {"empty unaligned column", Table({}, head({""}), Table::Body()), {}, "| |\n|-|"},
        {"caret text", Table({}, head({"^"}), Table::Body()), {}, "|\\^|\n|--|"},
        {"more alignments than columns",
         Table({A::left, A::right, A::center}, head({"a"}), Table::Body()),
         {},
         "|a |\n|:-|"},
        {"in a quote",
         Document(BlockQuote(Table({}, head({"a"}), Table::Body(row({"b"}))))),
         {},
         "> |a|\n> |-|\n> |b|"},
        {"cells without the prefix", Table({}, head({"a"}), Table::Body()),
         with([](Options& o) { o.customLinePrefix = "// "; }), "// |a|\n// |-|"},
    });
}

TEST(FormatterTables, PartsFormatOutsideTheirTable) {
    // Head and body format alone as their own rows, and a single cell prints its bare content with
    // no padding or bars.
    const Table table({}, head({"a", "b"}), Table::Body(row({"c", "dd"})));
    EXPECT_EQ(table.head().format(), "|a|b|");
    EXPECT_EQ(table.body().format(), "|c|dd|");
    EXPECT_EQ(table.body().child({0, 1})->format(), "dd");
}

TEST(FormatterTablesDeathTest, VisitingATablePartAloneIsRefused) {
    // Visiting a table head or a body row directly stops the process. The first pattern escapes
    // the parentheses in the message.
    const Table table({}, head({"a"}), Table::Body(row({"b"})));
    MarkupFormatter formatter;
    EXPECT_DEATH(formatter.visit(table.head()),
                 "Do not call visitTableHead\\(_:\\) directly; markdown tables must be formatted as a single unit. "
                 "Call `visitTable` on the parent table");
    EXPECT_DEATH(formatter.visit(*table.body().child(0)), "Do not call visitTableRow");
}

// MARK: - Depth

TEST(FormatterDepth, HundredThousandNestedQuotesItemsAndEmphasesFormatWithoutRecursion) {
    // Each shape is nested 100,000 levels deep and must come back unchanged, quotes also under a
    // line limit.
    constexpr int depth = 100000;
    std::string quotes;
    for (int i = 0; i < depth; ++i) quotes += "> ";
    EXPECT_EQ(Document::parsing(quotes + "x").format(), quotes + "x");
    EXPECT_EQ(Document::parsing(quotes + "x").format(lineLimit(80)), quotes + "x");
    // Lists that share a line alternate their markers: three dashes there would be a break.
    std::string items, alternating;
    for (int i = 0; i < depth; ++i) {
        items += "- ";
        alternating += i % 2 == 0 ? "- " : "+ ";
    }
    // The parsed list uses dashes on every level, while the output alternates "- " and "+ " from
    // the outermost level down.
    EXPECT_TRUE(Document::parsing(items + "x").format() == alternating + "x");
    std::string emphasis;
    // The emphasis text is built as 100,000 "*a " openers, the x, then as many " a*" closers, so
    // each level has words on both sides.
    for (int i = 0; i < depth; ++i) emphasis += "*a ";
    emphasis += "x";
    for (int i = 0; i < depth; ++i) emphasis += " a*";
    EXPECT_EQ(Document::parsing(emphasis).format(), emphasis);
}

TEST(FormatterDepth, AHundredThousandAdjacentListsAlternateTheirMarkers) {
    std::string lists, expected;
    // Each round adds two lists, since "+" after "-" starts a new one, giving 100,000 in all. The
    // expected text parts each list from the next with a blank line, and only the first round has
    // none before it.
    for (int i = 0; i < 50000; ++i) {
        lists += "- a\n+ b\n";
        expected += std::string(i ? "\n\n" : "") + "- a\n\n+ b";
    }
    EXPECT_EQ(Document::parsing(lists).format(), expected);
}

}  // namespace
}  // namespace markdown
