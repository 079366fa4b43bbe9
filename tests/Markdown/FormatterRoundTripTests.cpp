// Round trip as a property: parse, format, parse again gives the first tree, for every example of
// the CommonMark/GFM example text and for answers written the way chat models write them. The
// packaged cmark-gfm's own CommonMark renderer runs on the same inputs in the same run, its output
// read back by the same parser, and its share is the bar to meet.
//
// Trees are compared by kinds, payloads and structure (TreeComparison.h).
#include "CommonMarkExamples.h"
#include "Markdown/Formatter/MarkupFormatter.h"
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/MarkupParser.h"
#include "TreeComparison.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

namespace markdown {
namespace {

using fixtures::sameTree;

// Walks the whole tree depth first with an explicit stack instead of recursion and returns true at
// the first text node whose string holds a tab, false once every node has been visited. Children
// are popped in reverse order, which does not matter because any single match decides the result.
bool textHoldsTab(const RawMarkup& root) {
    std::vector<const RawMarkup*> pending{&root};
    while (!pending.empty()) {
        const RawMarkup* node = pending.back();
        pending.pop_back();
        if (node->kind() == MarkupKind::text &&
            node->data().as<RawMarkupData::Text>()->string.view().find('\t') != std::string::npos) {
            return true;
        }
        // Every child is queued, so text nested at any depth (emphasis in a list item in a quote)
        // is reached.
        for (const RawMarkupRef& child : node->children()) pending.push_back(child.get());
    }
    return false;
}

/// The packaged cmark-gfm's CommonMark rendering of the text, with the library's extensions.
std::string cmarkCommonMark(const std::string& text) {
    // The core extensions have to be registered before they can be looked up by name below.
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_llist* extensions = nullptr;
    // Exactly these three extensions are attached, so the comparison renderer knows tables,
    // strikethrough and task items but none of the other extensions.
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    // The whole text is fed in one call; the tree returned by finish belongs to the caller and is
    // freed below.
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* document = cmark_parser_finish(parser);
    extensions = cmark_parser_get_syntax_extensions(parser);
    (void)extensions;
    // A width of 0 asks cmark not to wrap lines, so its output is compared against the formatter's
    // unwrapped default.
    char* rendered = cmark_render_commonmark(document, CMARK_OPT_DEFAULT, 0);
    // The rendered buffer is copied into the string before it is freed, since the returned value
    // must outlive the buffer.
    std::string result(rendered);
    free(rendered);
    // The document is freed before the parser that built it; both are released on every call, so
    // repeated calls do not accumulate trees.
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}

/// Answers as chat models write them.
const std::vector<std::string>& answerDocuments() {
    // Built once on first use and returned by reference, so every test that calls this sees the
    // same documents. They mix headings, nested ordered and bullet items, fenced code inside
    // items, tables with alignments, quotes, task items, HTML blocks, math-like blocks and text
    // full of stars, underscores and backslashes that must not turn into markup.
    static const std::vector<std::string> documents = {
        "Sure! Here's how to fix it.\n\n### 1. Check the **configuration**\n\nMake sure `apiBaseURL` ends with "
        "`/v1`, otherwise requests go to the wrong path. See [the docs](https://example.test/docs).\n\n"
        "1. Open the settings\n2. Paste the key\n   - it is stored in the keyring\n   - never on disk\n"
        "3. Pick a model\n\n```python\nimport json\n\ndef load(path):\n    with open(path) as f:\n"
        "        return json.load(f)\n```\n\n> Tip: you can *pin* the panel.\n\n| Step | Time |\n|---|---|\n"
        "| parse | 2 ms |\n| render | 5 ms |\n\nThat's it -- let me know if it works...\n",
        "## Summary\n\nThe function `f(x) = x * 2` doubles its input; `a_b_c` is a snake_case name and "
        "2 * 3 = 6.\n\n**Key points:**\n\n- Use `*args` and `**kwargs` for variadic calls\n- Escape a "
        "literal \\* with a backslash\n- Paths like C:\\Users\\me stay as they are\n\n---\n\n"
        "Footnote-style references [1] and [2] are common, as are ranges like [0, 1).\n",
        "Here is a comparison:\n\n| Language | Typing | Example |\n|:---------|:------:|--------:|\n"
        "| Python | dynamic | `x = 1` |\n| Rust | static | `let x: i32 = 1;` |\n| C++ | static | "
        "`auto x = 1;` |\n\n1. First, install the package:\n\n   ```bash\n   pip install requests\n   ```\n\n"
        "2. Then import it:\n\n   ```python\n   import requests\n   ```\n\n> **Note**\n> Requests follows "
        "redirects by default.\n",
        "# Overview\n\nMarkdown supports *emphasis*, **strong**, ~~strikethrough~~ and `code`.\n\n"
        "- [x] Write the parser\n- [ ] Write the formatter\n  - [ ] tables\n  - [x] lists\n\n"
        "Links: <https://example.test>, [text](https://example.test/a_(b) \"Title\"), and an image "
        "![alt *text*](img.png \"An image\").\n\nA line ending with two spaces  \nbreaks here.\n\n"
        "1) one\n2) two\n\n10. ten\n11. eleven\n    - nested under ten\n",
        "To compute the sum:\n\n$$\n\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}\n$$\n\nIn Python:\n\n```\n"
        "def total(n):\n    return n * (n + 1) // 2\n```\n\nThe result for *n = 10* is **55**. Note that "
        "`n // 2` uses integer division; `n / 2` would give a float.\n\n<details>\n<summary>More</summary>\n\n"
        "Hidden text.\n\n</details>\n",
        "Steps:\n\n1. Clone the repo\n2. Run `make`\n3. If it fails with `error: <stdio.h> not found`, "
        "install the headers:\n   ```sh\n   sudo apt install build-essential\n   ```\n4. Done!\n\n"
        "* Alternative bullet\n* Another one\n\n+ Plus bullet\n\nText with a trailing hash #\n\n"
        "#hashtag is not a heading, and 1.5 is not a list.\n",
    };
    return documents;
}

// Tally for one run over a set of inputs: how many were tried, how many read back after this
// formatter, how many read back after cmark-gfm's renderer, and the inputs where only cmark-gfm's
// output read back.
struct RoundTrip {
    int total = 0;
    int ours = 0;
    int theirs = 0;
    std::vector<std::string> oursOnlyFailures;
};

// Runs both round trips on every input and counts them. Both are judged by this library's parser:
// the tree of the original text is compared with the tree read back from each formatted text, so
// the two renderers are measured against the same reader.
RoundTrip roundTrip(const std::vector<std::string>& inputs) {
    RoundTrip counts;
    for (const std::string& markdown : inputs) {
        const Document first = Document::parsing(markdown);
        const std::string formatted = first.format();
        // Formats the first tree and parses the result; "ours" holds when that second tree matches
        // the first in kinds, payloads and structure.
        const bool ours =
            sameTree(first.raw().markup.operator*(), Document::parsing(formatted).raw().markup.operator*());
        // cmark-gfm starts from the original text rather than from the tree, and its output is
        // parsed here again, so "theirs" holds only if its rendering reads back to the same tree
        // this parser made from the source.
        const bool theirs = sameTree(first.raw().markup.operator*(),
                                     Document::parsing(cmarkCommonMark(markdown)).raw().markup.operator*());
        ++counts.total;
        // Adding a bool adds 0 or 1, so these counts are numbers of successful inputs.
        counts.ours += ours;
        counts.theirs += theirs;
        // Only inputs that cmark-gfm carries through while this formatter does not are kept;
        // inputs both fail are counted but not recorded.
        if (!ours && theirs) {
            counts.oursOnlyFailures.push_back(markdown);
        }
        // Setting the variable to any value turns on a dump of every input this formatter fails,
        // with both renderings; cmark-gfm is run once more here only to print its output.
        if (std::getenv("ZARVO_SHOW_ROUND_TRIP_FAILURES") && !ours) {
            std::printf("---- input (%s)\n%s---- ours\n%s\n---- theirs\n%s\n", theirs ? "theirs ok" : "both fail",
                        markdown.c_str(), formatted.c_str(), cmarkCommonMark(markdown).c_str());
        }
    }
    return counts;
}

// All CommonMark examples and the chat answers go through one run. The test fails if this
// formatter reads back fewer inputs than cmark-gfm, and also once for each single input that only
// cmark-gfm reads back, so a higher total alone does not pass.
TEST(FormatterRoundTrip, EveryExampleAndAnswerReadsBackAtLeastAsOftenAsCMarkGFMs) {
    std::vector<std::string> inputs;
    for (const CommonMarkExample& example : commonMarkExamples()) {
        inputs.push_back(example.markdown);
    }
    // The example set must hold more than 600 entries; an empty or cut-off list stops the test
    // here instead of passing on a handful of inputs.
    ASSERT_GT(inputs.size(), 600u);
    for (const std::string& answer : answerDocuments()) {
        inputs.push_back(answer);
    }
    const RoundTrip counts = roundTrip(inputs);
    // The assertion above keeps total above 600, so these divisions never divide by zero; for
    // instance 650 of 672 prints as 96.7%.
    std::printf("round trip: ours %d of %d (%.1f%%), cmark-gfm -t commonmark %d of %d (%.1f%%)\n", counts.ours,
                counts.total, 100.0 * counts.ours / counts.total, counts.theirs, counts.total,
                100.0 * counts.theirs / counts.total);
    EXPECT_GE(counts.ours, counts.theirs);
    for (const std::string& failure : counts.oursOnlyFailures) {
        ADD_FAILURE() << "reads back for cmark-gfm's renderer only:\n" << failure;
    }
}

// Stricter than the comparison with cmark-gfm: each chat answer on its own must read back to its
// first tree, and a failure prints the answer with its formatted text.
TEST(FormatterRoundTrip, EveryAnswerReadsBack) {
    for (const std::string& answer : answerDocuments()) {
        const Document first = Document::parsing(answer);
        const std::string formatted = first.format();
        EXPECT_TRUE(sameTree(*first.raw().markup, *Document::parsing(formatted).raw().markup))
            << answer << "\n---- formatted\n"
            << formatted;
    }
}

/// Options that choose other markers keep the tree as well; a line limit and a prefix only must not
/// stop the program.
TEST(FormatterRoundTrip, OtherMarkersReadBackAndNoOptionStopsTheProgram) {
    using Options = MarkupFormatter::Options;
    // Positional options that swap each marker for its other form: star bullets, numerals counting
    // up from 1, fences for every code block, underline characters for thematic breaks and
    // emphasis, setext headings; the remaining arguments are passed as shown.
    Options markers(Options::UnorderedListMarker::star, Options::OrderedListNumerals::incrementing(1),
                    Options::UseCodeFence::always, std::nullopt, Options::ThematicBreakCharacter::underline, 9,
                    Options::EmphasisMarker::underline, false, Options::PreferredHeadingStyle::setext);
    // A 12-column limit split with hard breaks, a line prefix and indented code; its output is
    // never compared, because only the call returning is checked.
    Options wrapped;
    wrapped.preferredLineLimit =
        Options::PreferredLineLimit(12, Options::PreferredLineLimit::SplittingElement::hardBreak);
    wrapped.customLinePrefix = "/// ";
    wrapped.useCodeFence = Options::UseCodeFence::never;
    // A one-column limit forces a split wherever the formatter can make one, and the largest
    // uint64_t as every item's numeral checks that printing numbers that large neither stops nor
    // wraps the program.
    Options narrow;
    narrow.preferredLineLimit =
        Options::PreferredLineLimit(1, Options::PreferredLineLimit::SplittingElement::softBreak);
    narrow.orderedListNumerals = Options::OrderedListNumerals::allSame(std::numeric_limits<uint64_t>::max());
    int same = 0, total = 0;
    for (const CommonMarkExample& example : commonMarkExamples()) {
        const Document document = Document::parsing(example.markdown);
        // The marker options must keep the tree; a mismatch only lowers the count here, and the
        // bound below decides.
        same += sameTree(*document.raw().markup, *Document::parsing(document.format(markers)).raw().markup);
        ++total;
        // The result is thrown away: this call and the narrow one below only have to return.
        document.format(wrapped);
        // With the diagnostics variable set, every example whose marker-option output does not
        // read back is printed with that output.
        if (std::getenv("ZARVO_SHOW_ROUND_TRIP_FAILURES") &&
            !sameTree(*document.raw().markup, *Document::parsing(document.format(markers)).raw().markup)) {
            std::printf("---- input\n%s---- formatted\n%s\n", example.markdown.c_str(),
                        document.format(markers).c_str());
        }
        document.format(narrow);
    }
    std::printf("round trip with other markers: %d of %d\n", same, total);
    // Up to five examples may fail to read back under the other markers; any more fails the test.
    EXPECT_GE(same, total - 5);
}

/// Under a line limit the formatter breaks lines itself: read back with its soft breaks as spaces,
/// the tree is the first one with its soft breaks as spaces.
TEST(FormatterRoundTrip, WrappedOutputReadsBackWithBreaksAsSpaces) {
    using Options = MarkupFormatter::Options;
    // A 20-column limit split with soft breaks, so the formatter adds line breaks the source did
    // not have.
    Options wrapped;
    wrapped.preferredLineLimit =
        Options::PreferredLineLimit(20, Options::PreferredLineLimit::SplittingElement::softBreak);
    // The answers are copied so the examples can be appended without touching the shared static
    // list.
    std::vector<std::string> inputs = answerDocuments();
    for (const CommonMarkExample& example : commonMarkExamples()) {
        inputs.push_back(example.markdown);
    }
    int same = 0, total = 0;
    for (const std::string& markdown : inputs) {
        const Document document = Document::parsing(markdown);
        const std::string formatted = document.format(wrapped);
        // Wrapping splits text at tabs as at spaces and joins with a space.
        if (textHoldsTab(*document.raw().markup)) {
            continue;
        }
        // Both sides go through withoutSoftBreaks, so breaks the wrapper added and breaks the
        // source already had compare alike.
        const bool equal = sameTree(*document.withoutSoftBreaks()->raw().markup,
                                    *Document::parsing(formatted).withoutSoftBreaks()->raw().markup);
        same += equal;
        ++total;
        if (std::getenv("ZARVO_SHOW_ROUND_TRIP_FAILURES") && !equal) {
            std::printf("---- input\n%s---- wrapped\n%s\n", markdown.c_str(), formatted.c_str());
        }
    }
    std::printf("round trip at 20 characters a line: %d of %d\n", same, total);
    // The more-than-600 bound keeps the tab skipping from quietly emptying the set; every input
    // that is counted must then read back.
    EXPECT_GT(total, 600);
    EXPECT_EQ(same, total);
}

/// Trees whose plain printing would read back as something else.
TEST(FormatterRoundTrip, TreesThatNeedEscapesOrWiderMarkersReadBack) {
    // Builds a document of one paragraph holding one text node directly, not by parsing, so every
    // markup character in the string is literal text and the formatter has to escape or widen
    // whatever would read back as markup.
    const auto text = [](const std::string& string) { return Document(Paragraph(Text(string))); };
    // Each tree is named so a failure shows which one broke; the names are compared as strings
    // below.
    const std::vector<std::pair<const char*, Document>> trees = {
        {"emphasis in text", text("*a*")},
        {"heading in text", text("# x")},
        {"list in text", text("1. x")},
        {"link in text", text("[a](b) and [c]: d")},
        {"html in text", text("<b>")},
        {"backslashes", text("a\\ b\\* c\\")},
        {"entities", text("&amp; &#42;")},
        {"quotes and dashes", text("\"a\" -- b... 'c'")},
        {"line starts", Document(Paragraph(Text("a"), SoftBreak(), Text("- b"), SoftBreak(), Text("2) c"), SoftBreak(),
                                           Text("==="), SoftBreak(), Text("> d")))},
        {"code with fences", Document(CodeBlock("x", "```\n~~~~\n"))},
        {"code span with backticks", Document(Paragraph(InlineCode("`a``b`")))},
        {"soft break in a heading", Document(Heading(3, Text("a"), SoftBreak(), Text("b")))},
        {"bar in a cell", Document(Table({}, Table::Head(Table::Cell(Text("a|b"))), Table::Body()))},
        {"link title", Document(Paragraph(Link("u", "t", {Text("a")})))},
        {"empty code", Document(CodeBlock(""))},
        {"leading blank code lines", Document(CodeBlock("\n\nx\n"))},
        {"text with a line feed", text("a\nb")},
    };
    for (const auto& [name, tree] : trees) {
        const std::string formatted = tree.format();
        Document back = Document::parsing(formatted);
        // A heading's soft break becomes a space: an ATX heading holds one line.
        if (std::string(name) == "soft break in a heading") {
            EXPECT_EQ(formatted, "### a b");
            continue;
        }
        // Every other tree must read back unchanged; the formatted text is printed on failure.
        EXPECT_TRUE(sameTree(*tree.raw().markup, *back.raw().markup)) << name << ": " << formatted;
    }
}

// Each text nests lists and quotes, including items under a wide "10." marker, an ordered list
// inside a bullet item, quotes inside items and a fenced block inside an item. After formatting,
// the tree read back must have the same nesting and content.
TEST(FormatterRoundTrip, NestedItemsAndQuotesKeepTheirNesting) {
    for (const char* markdown :
         {"- > q\n  > r\n- s", "1. a\n   - b\n     - c\n2. d", "- 1. a\n  2. b", "10. a\n    1. b\n    2. c",
          "> - a\n>   > b", "> > a\n> > b\n>\n> c", "- a\n\n  > b\n- c", "* a\n\n  ```\n  x\n  ```\n* ***"}) {
        const Document first = Document::parsing(markdown);
        const std::string formatted = first.format();
        EXPECT_TRUE(sameTree(*first.raw().markup, *Document::parsing(formatted).raw().markup))
            << markdown << "\n---- formatted\n"
            << formatted;
    }
}

/// Dense texts that read back as other trees once: each with what it used to be printed as.
TEST(FormatterRoundTrip, DenseTextsReadBackAsTheirTreeAndFormatToAFixedPoint) {
    // Inputs paired with what they show. Several hold NUL bytes, so they are built with an
    // explicit length: std::string("\0*~w*", 5) keeps all five bytes, whereas building from the
    // pointer alone would stop at the first NUL and give an empty string. Other cases hold stray
    // UTF-8 continuation bytes, 0xff bytes, control characters and multi-byte letters next to
    // delimiters.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"\\\n!", "a hard break first on its line, once two spaces alone"},
        {"*\\\n)*", "a hard break first in emphasis, before what reads as a list marker"},
        {"__\\\n+__", "a hard break first in strong emphasis"},
        {"a \\\na", "a space before a hard break, once merged into its marker"},
        {"a\t\\\nb", "a tab before a hard break"},
        {"[<a@a>]()", "an e-mail autolink in link text"},
        {"*a*_a_", "neighbouring emphasis, once one marker"},
        {"**a**__b__", "neighbouring strong emphasis"},
        {"_*aa*a*_", "emphasis first in emphasis and beside a word, once both starred"},
        {"**:_::a*a*_", "emphasis last in emphasis and beside a word"},
        {"__|a*a*a_ *", "emphasis after a word inside emphasis, once closing the outer one"},
        {"_a|_*a*a_a", "emphasis before neighbouring emphasis beside a word, once both starred"},
        {"___:_|_:_", "emphasis three deep before punctuation, once closing the outermost at the innermost"},
        {"*s~*s", "emphasis closing after a tilde before a letter, once not closing after the escaped tilde"},
        {"a*~a*", "emphasis opening before a tilde after a letter"},
        {"\xc3\xa9*~a*", "emphasis opening before a tilde after a letter of two bytes"},
        {"**s~**\xc3\xa9", "strong emphasis closing after a tilde before a letter of two bytes"},
        {"_*p*\x02_", "emphasis in emphasis before a control character, once underscored inside a word"},
        {std::string("\0*~w*", 5), "emphasis opening before a tilde after a NUL, read as the replacement character"},
        {std::string("_*a*\0_", 6), "emphasis in emphasis before a NUL, once underscored inside a word"},
        {"\xff*,*", "a byte that is not UTF-8 before emphasis opening before punctuation, kept as it is"},
        {"**~*\x80\x80\x80\x80\x80\x80_a*",
         "an underscore after a long run of stray continuation bytes, which the parser walks back over"},
        {"*a~\x80\x80\x80\x80*a", "emphasis closing after a tilde and stray continuation bytes before a letter"},
        {"^\n-|", "a caret alone in a head cell"},
        {"\\\n|-", "a head cell ending in a backslash"},
        {"~~~ ~`", "a fence info string holding a tilde and a backtick"},
        {"``` a~\nx\n```", "a fence info string holding a tilde"},
        {"+ a\n\n  +", "an empty nested item, once a heading underline"},
        {"- [\n:-", "a lazy line indented into its item, once a table"},
        {">* + -\n", "nested items whose last is empty, once a thematic break"},
        {">>\n>\n>>", "empty nested quotes, once merged"},
        {"- a\n\n  >", "an empty quote in a list item"},
        {"- >", "an empty quote first in a list item"},
        {"__^[**<u:v>**__", "strong emphasis ending strong emphasis after punctuation"},
        {"\\^[]()", "a caret before a link, once an attribute span"},
        {"~~@~@~@~~", "strikethrough around a single tilde"},
        {"* [x] a\n  =", "a task item whose first block is a heading"},
        {"- [ ] \n  > a", "a task item whose first block is a quote"},
        {"- [3]:a\n  * [ ] ", "a task item on its parent's marker line"},
        {"\x0b!\n-|", "a vertical tab at a cell's edge"},
        {"[[]:]x\ny", "a bracket before a bracketed label and a colon, once a link reference definition"},
        {"<a>\\\nb", "a hard break after a lone inline tag, once an HTML block"},
        {"<a> [\nb](u)", "a link that breaks a line after a lone inline tag, once an HTML block"},
        {"a <b\nc> d\n===", "a setext heading whose inline HTML spans a line, once an ATX heading"},
        {"a\n    <div>b", "a continuation line indented to hide an HTML block start, once interrupting"},
        {"*&nbsp;a*", "a no-break space right after an opening delimiter"},
        {"*)*&copy;", "a symbol right after a closing delimiter that punctuation precedes"},
        {"_e\xcc\x81*a*_", "emphasis after a combining mark, once underscored inside a word"},
        {"_\xf0\x9f\x98\x80*a*_", "emphasis after an emoji, once underscored inside a word"},
        {"__*a*a*a*__", "emphasis first and last in strong emphasis, once one run of three stars"},
        {"*~_>_~* a", "emphasis inside strikethrough inside emphasis, once all starred"},
        {std::string("_____\0_[__[_", 12),
         "emphasis first in strong emphasis first in emphasis, once one run of four stars"},
        {"^[[](] a)", "text beginning with a caret and a bracket, once an attribute span"},
        {"![\\^]()", "alt text beginning with a caret"},
        {"a|b\n-|-\na\nc|^", "a ditto cell under a short row, once joining its padding"},
        {"+ ^[](\n  0)", "attribute arguments continuing on a line of a list item"},
        {"+ ^[](\n )", "attribute arguments continuing on a lazy line of a list item with a space"},
        {"<div\x0b", "an HTML block ending in a vertical tab"},
        {"- <?\nx", "an unclosed HTML block ending a list item"},
        {"<?\nx\n\n\n", "an unclosed HTML block ending the text with blank lines, once without them"},
        {"> <?\n> x\n>\n>", "an unclosed HTML block ending a quote with blank lines"},
        {"-\n    <!--a", "an HTML block indented in an item that begins on the next line, once widening the marker"},
        {"-\t2) -\t>\n       \t<a>\n       <a>",
         "an HTML block beginning with a tab after a nested list, once in the list's item, the tab wider there"},
        {"-\t2) -\t>\n       \t<!--\n       x", "an unclosed HTML block beginning with a tab after a nested list"},
        {"~a_~&copy;", "a symbol right after a closing tilde that punctuation precedes"},
        {"&copy;~_a~", "a symbol right before an opening tilde that punctuation follows"},
        {"a&#32;\nb", "a space from a reference before a soft break, once dropped"},
        {"a&#9;", "a tab from a reference ending a paragraph, once dropped"},
        {"a\\&#11;", "a backslash before a vertical tab ending a paragraph"},
        {")\n\v-", "a vertical tab before a hyphen on a paragraph's line, once a table's delimiter row"},
        {"_*a*_b*a*a__", "emphasis ending emphasis after another, with emphasis beside a word inside, once closed early"},
        {"_*b*a*_b*a*a__", "emphasis ending emphasis, with emphasis beside a word inside, once closed early"},
        {"_*b*a*_b*a*a__ c", "emphasis ending emphasis before a space, with emphasis beside a word inside"},
        {"_*b*a*_b*a*a__\nc", "emphasis ending emphasis before a soft break, with emphasis beside a word inside"},
        {"_*b*a*_b*a*a__.", "emphasis ending emphasis before punctuation, with emphasis beside a word inside"},
        {"\\\\&#13; \\\\&#11; \\\\&#12;", "a backslash before characters written as references, once escaping their \"&\""},
        {"____[_[___", "emphasis before punctuation first in strong emphasis in emphasis, once closing the outer one"},
        {"****~*~***", "emphasis before a tilde first in strong emphasis in emphasis, once closing the outer one"},
        {"___e*a*___", "emphasis beside a word in strong emphasis that is all of an emphasis, once closing the outer one"},
        {"__a_*_*_", "emphasis before punctuation after another in emphasis, once closing the outer one"},
        {"__a_*_*_ b", "emphasis before punctuation after another in emphasis, before a space"},
        {"D\x80*~8*", "a letter and a stray continuation byte before emphasis, once the byte dropped by its reference"},
        {"***a*a*a", "a star before emphasis first in emphasis, once escaped into a run its closing cannot match"},
        {"***T*1*j", "a star before emphasis first in emphasis, before a digit"},
        {"x***a*a*a", "a star after a letter before emphasis first in emphasis"},
        {"x****a*a*a", "two stars before emphasis first in emphasis, once escaped both"},
        {"b\n***a*a*a", "a star beginning a paragraph's second line before emphasis first in emphasis"},
        {"# ***a*a*a", "a star before emphasis first in emphasis in a heading"},
        {"_a*_a*a*__", "emphasis ending in starred emphasis beside a word last in emphasis, once closing the outer one"},
        {"_\x1c*_\x1c*\x1c*__", "emphasis ending in starred emphasis beside a control character, last in emphasis"},
        {"_a*_a*a*__ b", "emphasis ending in starred emphasis beside a word, last in emphasis before a space"},
        {"_a*_a*a*_[_", "emphasis ending in starred emphasis beside a word amid emphasis, before punctuation"},
        {"_a*_a*a*_ b_", "emphasis ending in starred emphasis beside a word amid emphasis, before a space"},
        {"_a*_a*a*_*a*__", "emphasis ending in starred emphasis beside a word amid emphasis, before emphasis"},
        {"+  e\n  <?", "an HTML block indented after a list item whose content stands further in, once in the item"},
        {"+  e\n  <div>", "an HTML block indented after a list item, once in the item"},
        {"- <details>\n  <summary>Options</summary>\n\n  - first option\n  - second option\n\n  </details>",
         "an HTML block before a nested list, once without the blank line that ends it"},
        {"1) <a>\n\n   2. a", "an HTML block before a nested ordered list"},
        {"+ <a>\n\n  - a", "an HTML block before a nested list of the other marker"},
        {"> <div>\n>\n> > quoted", "an HTML block before a nested quote, once a blank line of the inner quote"},
        {"><a>\n>\n>>#", "an HTML block before a nested quote holding a heading"},
        {"- [ ] <div>\n  text\n  ---", "a task item whose underlined heading begins with a tag, once on the next line"},
        {"- [``](a \"\n `\")", "a link title in a list item holding a line feed and a backtick, once its space lost"},
        {"*****a*b*c*****", "strong emphasis all of strong emphasis all of emphasis, once its inner emphasis closing the outer one"},
        {"***_}x_***", "emphasis all of strong emphasis all of emphasis, before punctuation"},
        {"***_\\*_***", "emphasis all of strong emphasis all of emphasis, around an escaped star"},
        {"****`|` ``Sym``* [X]***", "emphasis first in strong emphasis all of emphasis, before code"},
        {"__*****::***** <x>__", "emphasis all of strong emphasis all of emphasis first in strong emphasis"},
        {"使用*斜体***粗体**~~删除~~。", "strong emphasis between emphasis and strikethrough, once underscored beside a letter"},
        {"Copyright &copy;**[ACME](https://acme.example)**", "a symbol before strong emphasis opening with a link"},
        {"_:*-1*a_:", "emphasis nested once beside punctuation, once all starred"},
        {"__*a*&a*a*a__", "emphases side by side in strong emphasis, once closing early"},
        {"***a*3*_*", "emphasis ending in emphasis after emphasis first in emphasis"},
        {"_~a*a*~__", "emphasis in strikethrough in emphasis beside strong emphasis"},
        {"*a***a*a*a", "emphasis before strong emphasis holding emphasis, once one marker"},
        {"__a*a*_ a_", "emphasis in strong emphasis in emphasis"},
        {"**_a_*a**", "a star left of the run that opens emphasis around two emphases, once escaped"},
        {"__*a*_a__", "an underscore left of the run that opens emphasis around two emphases, once escaped"},
        {"[**_a_*a**](u)", "a star left of the run that opens emphasis in a link's text"},
        {"_**_a_*a**_", "a star left of the run that opens emphasis in emphasis"},
        {"# **_a_*a**", "a star left of the run that opens emphasis in a heading"},
        {"> **_a_*a** *b*", "a star left of the run that opens emphasis before more emphasis in a quote"},
        {"x \\***_a_*a**", "an escaped star before a star left of the run that opens emphasis"},
        {"- [the guide](https://x.test \"Released in\n 2024\")",
         "a link title going on after a space on a lazy line of a list item, once indented and the space lost"},
        {"> [the guide](https://x.test \"Released in\n | 2024\")",
         "a link title going on after a space and before a bar on a lazy line of a quote"},
        {"- <a title=\"Released in\n 2024\">", "an attribute value going on after a space on a lazy line of a list item"},
        {"a|b\n-|-\n***a*a*a|x", "a star before emphasis first in emphasis in a table cell, once escaped"},
        {std::string("***a*\0*[*\xe2\x80\xa9***", 15),
         "emphasis around a paragraph separator, once written as a reference that let it close early"},
        {std::string("***a*\0*[*\x0b***", 13), "emphasis around a vertical tab, once written as a reference"},
        {std::string("***a*\0*[*\xc2\x85***", 14), "emphasis around a next-line character"},
        {"***a*\xff*[*\xe2\x80\xa8***", "emphasis around a line separator after a byte that is not UTF-8"},
        {"&copy;__m**f**__", "a symbol from an entity before underscored strong emphasis, once left before the underscores"},
        {"__***[***__", "emphasis nested three deep around punctuation, once closing the outermost at the innermost"},
        {"*****t*g******", "emphasis nested three deep with an emphasis starred beside a word innermost"},
    };
    // Each case makes two checks: the formatted text reads back as the first tree, and formatting
    // that read-back tree gives the same text again, so a second format changes nothing.
    for (const auto& [markdown, what] : cases) {
        const Document first = Document::parsing(markdown);
        const std::string formatted = first.format();
        const Document back = Document::parsing(formatted);
        EXPECT_TRUE(sameTree(*first.raw().markup, *back.raw().markup)) << what << "\n---- input\n"
                                                                       << markdown << "\n---- formatted\n"
                                                                       << formatted;
        EXPECT_EQ(back.format(), formatted) << what << "\n---- input\n" << markdown;
    }
}

/// A delimiter character that the parser left of a run whose rest opens or closes emphasis is
/// escaped where that reads back, and printed unescaped, as its source had it, where only the run's
/// whole length reads back as the tree.
TEST(FormatterRoundTrip, ADelimiterLeftOfARunIsEscapedWhereThatReadsBack) {
    // Inputs and their exact expected printing. In "**a*" the closing run has one star, so
    // emphasis takes one star from each side and one opening star stays literal to its left;
    // printing it as "\**a*" keeps that star text. In "****a*" three stars are left over, and each
    // one is escaped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"**_a_*a**", "**_a_*a**"},
        {"x \\***_a_*a**", "x \\***_a_*a**"},
        {"**a*", "\\**a*"},
        {"*a***b*", "*a*\\**b*"},
        {"****a*", "\\*\\*\\**a*"},
    };
    // The printing itself is compared, not only the tree, so both the escaped and the unescaped
    // forms are fixed.
    for (const auto& [markdown, expected] : cases) {
        EXPECT_EQ(Document::parsing(markdown).format(), expected) << markdown;
    }
}

/// An inline whose text breaks a line moves to a new line whole, as it does under a line limit; the
/// white space before it would end its line (two spaces a hard break), so it goes: the text reads
/// back with a soft break there, and formats to a fixed point.
TEST(FormatterRoundTrip, AnInlineMovedToANewLineLeavesNoWhiteSpaceBehind) {
    // Each input has white space or punctuation before a link or image whose text spans a line.
    // The expected output puts a line end before that inline, drops any spaces or tab before it
    // (for instance "see  [a\nb](u)" becomes "see\n[a\nb](u)") and escapes a bracket or angle
    // bracket that could otherwise begin markup at the end of the line before.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"see [a\nb](u)", "see\n[a\nb](u)"},    {"see  [a\nb](u)", "see\n[a\nb](u)"},
        {"see\t![a\nb](u)", "see\n![a\nb](u)"}, {"[] [\nb](u)", "\\[]\n[\nb](u)"},
        {"< [\nb](u)", "\\<\n[\nb](u)"},  {"see ! [a\nb](u)", "see !\n[a\nb](u)"},
        {"^ [\n]()", "^\n[\n]()"},   {"a ![ [\n]()]()", "a\n![ [\n]()]()"},
    };
    // Both the exact printing and a fixed point are required: formatting the printed text again
    // must reproduce it.
    for (const auto& [markdown, expected] : cases) {
        const std::string formatted = Document::parsing(markdown).format();
        EXPECT_EQ(formatted, expected) << markdown;
        EXPECT_EQ(Document::parsing(formatted).format(), formatted) << markdown;
    }
}

/// A tag alone on a paragraph's first line, which the text put there only after a link reference
/// definition the tree does not keep, would begin an HTML block: the soft break after it prints as
/// a space, and the paragraph reads back as a paragraph, its inlines kept. After a task box the tag
/// begins no line: a hard break right after it is a backslash, as after any inline but a text,
/// and two spaces only where the empty text they leave before the break stands in the tree.
TEST(FormatterRoundTrip, ALoneTagFirstInItsParagraphStaysInIt) {
    // Inputs and their exact printing. In the first two, a link reference definition comes before
    // the tag; the printed paragraph starts with the tag, and the line end after it has become a
    // space. In the task items a hard break after the tag prints as two spaces in one case and as
    // a backslash in the other.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[logo]: https://example.com/logo.png\n<img src=\"logo.png\">\n**Bold** text",
         "<img src=\"logo.png\"> **Bold** text"},
        {"[a]: u\n<b>\t\nc\nd", "<b> c\nd"},
        {"- [x] <br>  \n [a][]", "- [x] <br>  \n  \\[a]\\[]"},
        {"* [X] <x>\\\nm", "- [x] <x>\\\n  m"},
    };
    // The printing must match, read back as one block that is not an HTML block, and format to
    // itself again.
    for (const auto& [markdown, expected] : cases) {
        const std::string formatted = Document::parsing(markdown).format();
        EXPECT_EQ(formatted, expected) << markdown;
        const Document back = Document::parsing(formatted);
        // ASSERT ends the whole test at the first case whose count differs, so child(0) is never
        // taken from a document of a different size.
        ASSERT_EQ(back.childCount(), 1) << markdown;
        EXPECT_NE(back.child(0)->kind(), MarkupKind::htmlBlock) << markdown;
        EXPECT_EQ(back.format(), formatted) << markdown;
    }
}

/// A hard break after an inline other than a text is a backslash: two spaces would read back with an
/// empty text before the break, which the tree does not hold.
TEST(FormatterRoundTrip, AHardBreakAfterAnInlineThatIsNoTextAddsNoEmptyText) {
    // Each text has a hard break right after an emphasis, a tag, a code span or a link. An empty
    // text read back before the break would show up as one more child in the paragraph, so equal
    // child counts show that none was added.
    for (const char* markdown : {"*a*\\\nb", "<x>\\\nb", "`c`\\\nb", "[l](u)\\\nb", "a <x>\\\nb"}) {
        const Document first = Document::parsing(markdown);
        const std::string formatted = first.format();
        const Document back = Document::parsing(formatted);
        EXPECT_EQ(back.child(0)->childCount(), first.child(0)->childCount()) << markdown << "\n---- formatted\n"
                                                                             << formatted;
    }
}

/// Texts that once printed as text reading back as something else, under the parse options that
/// make their nodes: each reads back as its tree and formats to a fixed point.
TEST(FormatterRoundTrip, DirectivesSymbolLinksAndDocumentStartsFormatToAFixedPoint) {
    // Bundles an input with the parse options it needs, since directives, symbol links and
    // commands only become nodes under their own options.
    struct Case {
        std::string markdown;
        ParseOptions options;
        const char* what;
    };
    const ParseOptions directives = ParseOptions::parseBlockDirectives;
    const ParseOptions symbolLinks = ParseOptions::parseSymbolLinks;
    // Commands need both options at once; a case with empty options parses with none set.
    const ParseOptions commands = {ParseOptions::parseBlockDirectives, ParseOptions::parseMinimalDoxygen};
    const std::vector<Case> cases = {
        {"@Column(size: \"1", directives, "arguments ending in an open quote, once closed by a quoted \")\""},
        {"@A(x\\", directives, "arguments ending in a backslash, once escaping the \")\""},
        {"@A(x: 1,\n\"y)", directives, "an open quote on a continuation line"},
        {"@Row {\n  @Column(size: 1\" )\"{\n    Text\n  }\n}", directives,
         "a quoted parenthesis and a brace in the arguments, the next line continuing them"},
        {"@Row {\n  @Column(a: 1,\n    b: 2) {\n    x\n  }\n}", directives,
         "a continuation line in a nested directive, once indented again"},
        {"@Row {\n  @Column(a: 1,\nb: 2)\n}", directives, "a continuation line left of its directive"},
        {"@A {\n@C {\n@B(x: \"\n}\n}", directives,
         "a lone closing parenthesis two directives deep, once making the braces after it code"},
        {"@A(x,\ny) {\n    code\n}", directives,
         "a block read from the column of the arguments' continuation line, once a code block"},
        {"@A(x,\n      y) {\n  p\n\n  @B {\n  q\n  }\n}", directives,
         "a block right of the directive, read from its continuation line"},
        {"@Steps {\n- ```sh\n  make\n  ```\n}", directives,
         "fenced code in a list item in a directive, once leaving the block open"},
        {"@Steps {\n> 1. ```\n>    }\n>    ```\n}", directives, "fenced code in a quoted ordered item"},
        {"@Steps {\n- ~~~\n  ```\n  ~~~\n}\n\n@Steps {\n- ````\n  ```\n  ````\n}\n\n@Steps {\n- ```md\n  ~~~\n  ```\n}",
         directives, "fences in list items holding the other fence character or a shorter run"},
        {"```s``d```", symbolLinks, "a symbol link holding two backticks, once cut short"},
        {"`` ` ``", symbolLinks, "a symbol link that is a backtick"},
        {"``\n` ``", symbolLinks, "a symbol link around a line break"},
        {" \xEF\xBB\xBF", {}, "a byte order mark beginning the text, once dropped"},
        {"\r\xEF\xBB\xBF\xEF\xBB\xBF", {}, "byte order marks after a blank line"},
        {"a\n    \\param x", commands, "a text line that reads as a command"},
        {"\\param\t] \\#", commands, "a command's text beginning with a number sign"},
        {"@a @return", commands, "an escaped at sign before a command's name"},
        {"<?\n\n\n@t", directives, "an unclosed HTML block with blank lines before a directive"},
        {"<?\n@t", directives, "an unclosed HTML block right before a directive"},
        {"a&#11;b", directives, "a vertical tab from a reference, once a line end to the pre-parser"},
        {"a&#12;b", directives, "a form feed from a reference, once a line end to the pre-parser"},
        {"a&#133;b", directives, "a next-line character from a reference, once a line end to the pre-parser"},
        {"a&#8232;b&#8233;c", directives, "line and paragraph separators from references, once line ends"},
        {"\\param x -\nb", commands, "a paragraph after an empty list item in a command, once out of it"},
        {"\\returns # h\nb", commands, "a paragraph after a heading in a command"},
        {"\\note a\n***\nb", commands, "a thematic break between paragraphs of a command, once a setext underline"},
        {"\\note a\n```\nc\n```\n# h", commands, "code between a paragraph and a heading in a command"},
    };
    for (const Case& c : cases) {
        // The same options are used to read the formatted text back; without them, directive or
        // command syntax would come back as plain text and the trees could not match.
        const Document first = Document::parsing(c.markdown, std::nullopt, c.options);
        const std::string formatted = first.format();
        const Document back = Document::parsing(formatted, std::nullopt, c.options);
        // The two documents are compared whole; on failure the description, the input and the
        // formatted text are printed.
        EXPECT_TRUE(sameTree(first, back)) << c.what << "\n---- input\n"
                                           << c.markdown << "\n---- formatted\n"
                                           << formatted;
        // Formatting the read-back document must reproduce the formatted text exactly, the same
        // fixed point checked for the dense texts.
        EXPECT_EQ(back.format(), formatted) << c.what << "\n---- input\n" << c.markdown;
    }
}

}  // namespace
}  // namespace markdown
