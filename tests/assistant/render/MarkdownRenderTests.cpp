#include "assistant/render/MarkdownRender.h"

#include "assistant/render/MarkdownBlockRenderer.h"
#include "tests/assistant/render/RenderDifference.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/AnswerSection.h"
#include "tests/support/ResidentMemory.h"

#include "Markdown/Base/Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace assistant {
namespace {

std::string repeated(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

TEST(MarkdownRender, EqualBlocksInARowShareOneElement) {
    const struct {
        std::string source;
        std::size_t elements;  // distinct element objects
    } cases[] = {
        {repeated("- item\n", 300), 1},
        {repeated("- [ ] x\n", 300), 1},
        {repeated("---\n", 300), 1},
        {repeated("p\n\n", 300), 1},
        // The first and the last part of a quote differ from the parts between.
        {repeated("> q\n>\n", 300), 3},
        {repeated("- a\n- b\n", 150), 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 20));
        const auto render = MarkdownRender::of(c.source);
        ASSERT_EQ(render->blocks.size(), 300u);
        std::set<const MarkdownElement*> elements;
        for (std::size_t i = 0; i < render->blocks.size(); ++i) elements.insert(render->elementOf(i).get());
        EXPECT_EQ(elements.size(), c.elements);
    }
}

/// `count` numbered lines made by `line`.
std::string numbered(int count, const std::function<std::string(int)>& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i);
    return text;
}

// A paragraph, table or HTML block of many lines is shown as blocks of a piece of its lines each, one
// below the other with no space between, which read together as the whole text with its styles.
TEST(MarkdownRender, ALongTextIsShownAPieceOfItsLinesAtATime) {
    constexpr int kCut = static_cast<int>(MarkdownRender::kPieceLines);
    const struct {
        const char* what;
        std::string block;
        std::size_t pieces;
    } cases[] = {
        {"a paragraph, emphasis across a cut",
         numbered(300, [](int i) { return i == kCut - 1 ? "*across\n" : i == kCut ? "the cut*\n" : "line\n"; }), 3},
        {"a table", "| A | B |\n|---|---|\n" + numbered(400, [](int i) { return "| " + std::to_string(i) + " | b |\n"; }),
         4},
        {"an HTML block", "<div>\n" + numbered(299, [](int i) { return "row " + std::to_string(i) + "\n"; }), 3},
        {"a paragraph of as many lines as a block shows whole",
         numbered(static_cast<int>(MarkdownRender::kLongTextLines), [](int) { return "line\n"; }), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = "Before.\n\n" + c.block + "\nAfter.\n";
        const auto render = MarkdownRender::of(answer);
        ASSERT_EQ(render->blocks.size(), c.pieces + 2);
        const std::string whole =
            MarkdownBlockRenderer::blocks(answer).as<StackElement>()->children[1].as<TextElement>()->text.string();
        std::string joined;
        for (std::size_t i = 1; i <= c.pieces; ++i) {
            const StyledText& text = render->elementOf(i)->as<TextElement>()->text;
            joined += (i == 1 ? "" : "\n") + text.string();
            const std::string piece = text.string();
            EXPECT_LE(std::count(piece.begin(), piece.end(), '\n') + 1,
                      c.pieces == 1 ? static_cast<int>(MarkdownRender::kLongTextLines) : kCut);
            EXPECT_EQ(render->blocks[i].spacingAbove, i == 1 ? 10 : 0) << "piece " << i;
        }
        EXPECT_EQ(joined, whole);
        EXPECT_EQ(render->blocks[c.pieces + 1].spacingAbove, 10);
    }
    // The emphasis goes on in the piece after the cut.
    const auto render = MarkdownRender::of(cases[0].block);
    EXPECT_EQ(render->elementOf(0)->as<TextElement>()->text.runs.back().text, "across");
    EXPECT_EQ(render->elementOf(0)->as<TextElement>()->text.runs.back().intent, InlinePresentationIntent::emphasized);
    EXPECT_EQ(render->elementOf(1)->as<TextElement>()->text.runs.front().text, "the cut");
    EXPECT_EQ(render->elementOf(1)->as<TextElement>()->text.runs.front().intent, InlinePresentationIntent::emphasized);
}

TEST(MarkdownRender, ARunOfEqualBlocksSharesTheElementThePreviousRenderHasAtItsFirstBlock) {
    // Three equal paragraphs, one run, where the render before had a different paragraph between
    // two of them: the run takes the element of its first block, whose view is kept.
    const auto previous = MarkdownRender::of("p\n\nq\n\np\n");
    const auto shared = MarkdownRender::sharingBlocksOf(MarkdownRender::of("p\n\np\n\np\n"), previous);
    ASSERT_EQ(shared->blocks.size(), 3u);
    ASSERT_NE(previous->elementOf(0), previous->elementOf(2));
    EXPECT_EQ(shared->elementOf(0), previous->elementOf(0));
    EXPECT_EQ(shared->elementOf(2), previous->elementOf(0));
}

TEST(MarkdownRender, ABlockOfARunOfEqualBlocksCostsAFewBytes) {
    // What a render holds for an answer of many tiny paragraphs, all of one element: room for a block
    // a line, of which they use half (the room not used is never touched). Before, each block held
    // a pointer of its own to the element: 48 bytes a paragraph.
    const auto heldFor = [](int paragraphs) {
        const std::string answer = repeated("p\n\n", paragraphs);
        const int64_t before = testsupport::allocatedBytes();
        const auto render = MarkdownRender::of(answer);
        EXPECT_EQ(render->blocks.size(), static_cast<std::size_t>(paragraphs));
        return testsupport::allocatedBytes() - before;
    };
    const int64_t shorter = heldFor(20'000);
    const int64_t longer = heldFor(40'000);
    EXPECT_LT(static_cast<double>(longer - shorter) / 20'000, 30);
}

TEST(MarkdownRender, AnAnswerParsedInPartsHasTheBlocksOfTheWhole) {
    // Parts of a few dozen bytes, so each answer is cut at many places: where a part may end and
    // where it may not, each part shows what the whole does.
    const std::string cases[] = {
        repeated("p\n\n", 40) + repeated("---\n", 40) + repeated("# h\n", 20),
        repeated("Title\n---\nsome text\n===\n\n", 12),
        repeated("- one\n- two\n  - nested\n\n- loose\n", 12),
        repeated("- a\n* b\n+ c\n- - -\n* * *\n", 12),
        repeated("- [ ] task\n", 40) + "\ntext\n- after\n",
        repeated("1. one\n2. two\n", 20) + repeated("7) seven\n", 10),
        repeated("> quoted\n> on\n\n> again\nlazy\n\n", 10),
        repeated("```\ncode\n\n---\n- no\n```\n", 10),
        repeated("<div>\n\n- in html\n\n</div>\n", 10),
        repeated("| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n", 10),
        repeated("---\n    indented\n\n---\n===\n", 10),
        repeated("- item with [a link][ref]\n", 20) + "\n[ref]: https://example.com\n",
        repeated("text[^1]\n\n", 20) + "[^1]: The note.\n",
        repeated("- item\n", 30) + "para\n" + repeated("- item\n", 30),
        repeated("- a\n\n  continued\n\nafter\n\n1. x\n\n2. y\n\n   more\ntext\n\n", 10),
        repeated("    code\n\n    more\n\ntext\n\n- a\n\n      code in item\n", 10),
        // Items whose marker a tab, the line's end or a carriage return follows, and an ordered
        // list numbered on from its first item, not as its items are written.
        repeated("-\tb\n\n", 20),
        repeated("- a\n\n-\n\n", 10) + "+ b\n\n+",
        repeated("- a\n\n-\r\n\n", 10) + repeated("* b\n\n*\r", 10),
        repeated("1.\tStep\n\n", 20) + repeated("1)\tx\n\n", 20),
        repeated("1. a\n\n3.\n\n", 10),
        // Ordered items numbered as they are written in the whole list, whatever their own numbers,
        // and lists of other delimiters, of bullets and loose items after them.
        repeated("1. a\n", 30) + repeated("7) b\n", 30) + repeated("- c\n", 10) + repeated("3. d\n", 10),
        "0. zero\n" + repeated("9. nine\n  - sub\n\n   more\n", 20) + "text\n" + repeated("2. x\n", 20),
        repeated("123456789. big\n", 10) + repeated("1234567890. too big\n", 5),
        repeated("1. a\r\n", 20) + repeated("2) b\r", 20),
        // Quotes whose children a line of the mark alone parts: joined as one quote's, unless what
        // the line closes may go on (a list, code), or what follows is no child of the quote.
        repeated("> a\n> b\n>\n", 20) + repeated("> > c\n>\n", 10) + repeated("> > > d\n> >\n", 10),
        repeated("> - item\n>\n>   more\n>\n", 10) + repeated("> ```\n> code\n>\n> ```\n>\n", 10),
        repeated("> p\n>\nlazy\n> q\n>  \n>\n>     code\n>\n", 10) + repeated("> x\n>\n\n", 10),
        repeated("> p\r\n>\r\n", 20) + repeated("> # h\n>\n> ---\n>\n", 10),
        // Lines that end in a carriage return alone: one list, then two lists.
        repeated("a\r- x\n- y\n\n", 10),
        repeated("a\r* x\n-b\n- y\n\n", 10),
        // A byte-order mark is dropped at the start of the answer only.
        "\xEF\xBB\xBF" + repeated("- a\n", 10) + "\n" + repeated("a para\n\n\xEF\xBB\xBF# Title\n\n", 10),
    };
    for (const std::string& source : cases) {
        SCOPED_TRACE(source.substr(0, 40));
        const auto whole = MarkdownRender::of(source, source.size());
        for (const std::size_t partBytes : {1, 8, 20, 33, 64}) {
            SCOPED_TRACE(partBytes);
            EXPECT_EQ(fixtures::firstDifference(*MarkdownRender::of(source, partBytes), *whole), std::nullopt);
        }
    }
}

TEST(MarkdownRender, ALongLooseListOfItemsWithATabAfterTheirNumberIsOneListInParts) {
    // 60 KB of steps: in parts of the usual size, each as numbered in the whole answer.
    std::string source;
    for (int i = 0; i < 1200; ++i) source += "1.\tStep " + std::to_string(i) + ": open the settings and pick one.\n\n";
    ASSERT_GT(source.size(), 3 * MarkdownRender::kPartBytes);
    const auto render = MarkdownRender::of(source);
    EXPECT_EQ(fixtures::firstDifference(*render, *MarkdownRender::of(source, source.size())), std::nullopt);
    EXPECT_EQ(render->topLevelBlockCount, 1);
}

/// `line(i)` for i = 1, 2, ... until the text is `bytes` long.
std::string linesOf(std::size_t bytes, const std::function<std::string(int)>& line) {
    std::string text;
    for (int i = 1; text.size() < bytes; ++i) text += line(i);
    return text;
}

TEST(MarkdownRender, ALongOrderedListIsParsedAPartAtATime) {
    // The parsed tree of a whole list holds several times its text while its rows are made; parsed a
    // part at a time, the render's peak is what it keeps. Memory is measured without the sanitizers
    // only, whose allocator keeps what is freed a while; there a smaller list checks the rows.
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kBytes = 200'000;
#else
    constexpr std::size_t kBytes = 2'000'000;
#endif
    const std::string answer = linesOf(kBytes, [](int i) {
        return std::to_string(i % 7 == 0 ? 1 : i) + ". Open the panel and choose the **prompt** you need\n";
    });
    ASSERT_TRUE(testsupport::resetResidentPeak());
    const long long before = testsupport::residentBytes();
    const auto render = MarkdownRender::of(answer);
    const long long peak = testsupport::residentPeakBytes() - before;
    const long long held = testsupport::residentBytes() - before;
    EXPECT_EQ(render->topLevelBlockCount, 1);
    EXPECT_EQ(fixtures::firstDifference(*render, *MarkdownRender::of(answer, answer.size())), std::nullopt);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peak - held, static_cast<long long>(answer.size()))
        << "peak " << peak / 1024 << " KB, held " << held / 1024 << " KB";
#else
    (void)peak;
    (void)held;
#endif
}

TEST(MarkdownRender, ALongAnswerOfSectionsListsOrQuotesHoldsLessThanFifteenTimesItsText) {
    // What a render keeps for each block: its elements at their size, each text with the runs it has
    // and no more room. Before, an item of a list held 20 times its text: elements of 112 bytes and
    // texts with room for twice their runs.
    const struct {
        const char* shape;
        std::function<std::string(int)> line;
    } cases[] = {
        {"sections", [](int) { return testsupport::answerSection(); }},
        {"flat list",
         [](int i) {
             return "- Check the **setting** number " + std::to_string(i) + " and restart `zarvo` after it\n";
         }},
        {"ordered list",
         [](int i) { return std::to_string(i) + ". Open the panel and choose the **prompt** you need\n"; }},
        {"quote",
         [](int i) {
             return "> Quoted line " + std::to_string(i) + " of the *source* text, as it was written.\n" +
                    (i % 4 == 3 ? ">\n" : "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string answer = linesOf(200'000, c.line);
        const int64_t before = testsupport::allocatedBytes();
        const auto render = MarkdownRender::of(answer);
        const int64_t held = testsupport::allocatedBytes() - before;
        EXPECT_LT(static_cast<double>(held) / static_cast<double>(answer.size()), 15);
    }
}

}  // namespace
}  // namespace assistant
