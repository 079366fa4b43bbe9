// Input shapes on which the parser once took time quadratic in their size: each is parsed at a
// size that used to take seconds, and its tree checked. Long paragraphs of many text nodes, which
// the parser takes from cmark-gfm part by part, are parsed at doubling sizes instead, and the
// work cmark-gfm does must double with them. Long paragraphs whose emphasis waits for their end
// while links close after it cost time but no memory: they are held to a generous time bound.
#include "Markdown/Base/Internal/RawMarkupArena.h"
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/CMarkGFM.h"
#include "Markdown/Parser/Internal/CommonMarkConverter.h"
#include "Markdown/Parser/Internal/MarkupParser.h"
#include "RepeatedText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>

namespace markdown {
namespace {

using fixtures::repeated;

int64_t countOfKind(const Markup& root, MarkupKind kind) {
    int64_t count = 0;
    std::vector<Markup> pending{root};
    while (!pending.empty()) {
        const Markup node = std::move(pending.back());
        pending.pop_back();
        count += node.kind() == kind;
        for (const Markup& child : node.children()) {
            pending.push_back(child);
        }
    }
    return count;
}

Markup tableOf(const Document& document) {
    for (const Markup& block : document.children()) {
        if (block.kind() == MarkupKind::table) {
            return block;
        }
    }
    ADD_FAILURE() << "no table";
    return document;
}

struct ScalingCase {
    const char* name;
    std::function<std::string()> input;
    std::function<void(const Document&)> check;
};

void PrintTo(const ScalingCase& c, std::ostream* out) { *out << c.name; }

class ParserScaling : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(ParserScaling, ParsesInLinearTime) {
    const Document document = Document::parsing(GetParam().input());
    GetParam().check(document);
}

constexpr int kLinks = 40000;
constexpr int kImageOpeners = 80000;
constexpr int kColumns = 20000;
constexpr int kPipes = 65000;
constexpr int kLines = 40000;
constexpr int kRows = 100;
constexpr int kRowWidth = 3000;
constexpr int kEscapes = 80000;

INSTANTIATE_TEST_SUITE_P(
    Shapes, ParserScaling,
    ::testing::Values(
        ScalingCase{"attributeOpenersBeforeInlineLinks",
                    [] { return repeated("^[", kLinks) + repeated("[a](b)", kLinks); },
                    [](const Document& d) { EXPECT_EQ(countOfKind(d, MarkupKind::link), kLinks); }},
        ScalingCase{"attributeOpenersBeforeReferenceLinks",
                    [] { return repeated("^[", kLinks) + repeated("[a] ", kLinks) + "\n\n[a]: b\n"; },
                    [](const Document& d) { EXPECT_EQ(countOfKind(d, MarkupKind::link), kLinks); }},
        ScalingCase{"imageOpenersAroundEmptyLinks", [] { return repeated("![[]()", kImageOpeners); },
                    [](const Document& d) {
                        EXPECT_EQ(countOfKind(d, MarkupKind::link), kImageOpeners);
                        EXPECT_EQ(countOfKind(d, MarkupKind::image), 0);
                    }},
        ScalingCase{"wideTableHeader",
                    [] { return repeated("| a ", kColumns) + "|\n" + repeated("|-", kColumns) + "|\n"; },
                    [](const Document& d) { EXPECT_EQ(tableOf(d).child(0)->childCount(), kColumns); }},
        ScalingCase{"oneRowOfPipes", [] { return "| a |\n|---|\n" + repeated("|", kPipes) + "\n"; },
                    [](const Document& d) {
                        const Markup body = *tableOf(d).child(1);
                        ASSERT_EQ(body.childCount(), 1);
                        EXPECT_EQ(body.child(0)->childCount(), 1);
                    }},
        ScalingCase{"paragraphLinesBeforeATable", [] { return repeated("a\n", kLines) + "| a |\n|---|\n"; },
                    [](const Document& d) {
                        ASSERT_EQ(d.childCount(), 2);
                        EXPECT_EQ(d.child(0)->kind(), MarkupKind::paragraph);
                        EXPECT_EQ(d.child(1)->kind(), MarkupKind::table);
                    }},
        ScalingCase{"wideRows",
                    [] {
                        const std::string row = repeated("|a", kRowWidth) + "|\n";
                        return row + repeated("|-", kRowWidth) + "|\n" + repeated(row, kRows);
                    },
                    [](const Document& d) {
                        const Markup body = *tableOf(d).child(1);
                        EXPECT_EQ(body.childCount(), kRows);
                        EXPECT_EQ(body.child(kRows - 1)->childCount(), kRowWidth);
                        // Document, table, body; head and rows of cells over one text each.
                        EXPECT_EQ(d.raw().markup->subtreeCount(), 3 + int64_t{kRows + 1} * (1 + 2 * kRowWidth));
                    }},
        // Escaped pipes between inlines, in a cell and in the paragraph above the table: each inline
        // finds its input columns without a walk over every escape before it.
        ScalingCase{"escapedPipesAmongInlines",
                    [] {
                        const std::string escapes = repeated("\\| `a` ", kEscapes);
                        return escapes + "\n| " + escapes + "|\n|---|\n";
                    },
                    [](const Document& d) {
                        ASSERT_EQ(d.childCount(), 2);
                        EXPECT_EQ(countOfKind(d, MarkupKind::inlineCode), 2 * kEscapes);
                        const Markup lastCode = *tableOf(d).child(0)->child(0)->child(2 * kEscapes - 1);
                        const int64_t column = 3 + int64_t{kEscapes - 1} * 7 + 3;
                        EXPECT_EQ(lastCode.range(), SourceRange({2, column}, {2, column + 3}));
                    }},
        // The cell past the last column a row can count is freed (the sanitizer build's leak check
        // shows it), and the row is no table row.
        ScalingCase{"rowPastTheColumnLimit", [] { return "| a |\n|---|\n" + repeated("| b ", 70000) + "|\n"; },
                    [](const Document& d) {
                        ASSERT_EQ(d.childCount(), 2);
                        EXPECT_EQ(tableOf(d).child(1)->childCount(), 0);
                        EXPECT_EQ(d.child(1)->kind(), MarkupKind::paragraph);
                    }}),
    [](const ::testing::TestParamInfo<ScalingCase>& caseInfo) { return std::string(caseInfo.param.name); });

/// cmark-gfm's allocator, counting the bytes it is asked for: every block, and every size a block
/// grows to, so that a text copied again into a new or growing buffer counts each time.
struct CountingAllocator {
    static inline thread_local std::size_t requested = 0;
    static void* calloc(std::size_t count, std::size_t size) {
        requested += count * size;
        return std::calloc(count, size);
    }
    static void* realloc(void* block, std::size_t size) {
        requested += size;
        return std::realloc(block, size);
    }
    static void free(void* block) { std::free(block); }
};

/// A parse of `text` as the library makes it, but with cmark-gfm on the counting allocator: the
/// document, and the bytes cmark-gfm asked for while it parsed and handed its inlines over.
std::pair<Document, std::size_t> parsedCountingCMarkBytes(const std::string& text) {
    cmark_mem memory{&CountingAllocator::calloc, &CountingAllocator::realloc, &CountingAllocator::free};
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new_with_mem(MarkupParser::cmarkOptions({}), &memory);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    CountingAllocator::requested = 0;
    cmark_parser_feed(parser, text.data(), text.size());
    RawMarkupRef document = CommonMarkConverter::finishAndConvert(parser, *new RawMarkupArena(std::nullopt), {});
    const std::size_t requested = CountingAllocator::requested;
    cmark_parser_free(parser);
    return {Document(MarkupData::makeRoot(std::move(document))), requested};
}

/// One long paragraph of `piece` written over and over, which cmark-gfm parses into many text
/// nodes (escapes, an entity too long to be one, punctuation that opens nothing) and merges into
/// one text: `text` written as often.
struct LongParagraphCase {
    const char* name;
    std::string piece;
    std::string text;
};

void PrintTo(const LongParagraphCase& c, std::ostream* out) { *out << c.name; }

class LongParagraphGrowth : public ::testing::TestWithParam<LongParagraphCase> {};

// The parser takes a long paragraph's inlines from cmark-gfm every few hundred inlines; each such
// hand-over once merged the text it kept back with all the text before it, copying the whole text
// anew. Counted in what cmark-gfm asks its allocator for, which holds every such copy and does
// not depend on the machine's load, a paragraph twice as long must cost about twice as much:
// at most 2.5 times, where copying anew at each hand-over gives nearly 4.
TEST_P(LongParagraphGrowth, CMarkWorkDoublesWithTheParagraph) {
    constexpr int kSmallest = 32 * 1024;
    std::vector<std::size_t> requested;
    for (const int count : {kSmallest, 2 * kSmallest, 4 * kSmallest}) {
        const auto [document, bytes] = parsedCountingCMarkBytes(repeated(GetParam().piece, count));
        requested.push_back(bytes);
        ASSERT_EQ(document.childCount(), 1);
        const Markup paragraph = *document.child(0);
        ASSERT_EQ(paragraph.childCount(), 1);
        const OptionalNode<Text> text = paragraph.child(0)->as<Text>();
        ASSERT_TRUE(text.has_value());
        const std::string_view string = text->string();
        EXPECT_TRUE(string == repeated(GetParam().text, count))
            << string.substr(0, 40) << "…, " << string.size() << " bytes";
    }
    for (std::size_t i = 1; i < requested.size(); ++i) {
        EXPECT_LE(static_cast<double>(requested[i]) / static_cast<double>(requested[i - 1]), 2.5)
            << requested[i - 1] << " bytes, then " << requested[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongParagraphGrowth,
                         ::testing::Values(LongParagraphCase{"escapes", "\\*\\_\\[\\`", "*_[`"},
                                           LongParagraphCase{"bangs", "a!", "a!"},
                                           LongParagraphCase{"unclosedLinks", "[a](", "[a]("},
                                           LongParagraphCase{"entities", "&#123456789;&amp", "&#123456789;&amp"},
                                           LongParagraphCase{"escapedStars", "\\*", "*"}),
                         [](const ::testing::TestParamInfo<LongParagraphCase>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

/// One long paragraph of `piece` written over and over, each piece leaving delimiters on cmark-gfm's
/// stack (emphasis that closes only when the paragraph ends, or never) before a link, an image or an
/// attribute span closes; and how many nodes of each kind the paragraph holds per piece.
struct WaitingDelimitersCase {
    const char* name;
    std::string piece;
    std::map<MarkupKind, int64_t> kindsPerPiece;
};

void PrintTo(const WaitingDelimitersCase& c, std::ostream* out) { *out << c.name; }

class LongParagraphOfWaitingDelimiters : public ::testing::TestWithParam<WaitingDelimitersCase> {};

double threadSeconds() {
    timespec spec{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return static_cast<double>(spec.tv_sec) + static_cast<double>(spec.tv_nsec) / 1e9;
}

// Each link, image or attribute span once walked cmark-gfm's whole stack of the delimiters before
// it, which costs time but allocates nothing, so that only time shows it. A megabyte took 16 to 56
// seconds that way, and takes about a tenth of one now (a third under the sanitizers): five
// seconds of this thread's time hold on a loaded machine, and fail such a walk.
TEST_P(LongParagraphOfWaitingDelimiters, ParsesAMegabyteInLinearTime) {
    constexpr std::size_t kBytes = 1000 * 1000;
    const int count = static_cast<int>(kBytes / GetParam().piece.size());
    const std::string text = repeated(GetParam().piece, count);
    const double start = threadSeconds();
    const Document document = Document::parsing(text);
    const double seconds = threadSeconds() - start;
    ASSERT_EQ(document.childCount(), 1);
    for (const auto& [kind, perPiece] : GetParam().kindsPerPiece) {
        EXPECT_EQ(countOfKind(document, kind), perPiece * count) << kindName(kind);
    }
    EXPECT_LT(seconds, 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LongParagraphOfWaitingDelimiters,
    ::testing::Values(
        WaitingDelimitersCase{
            "linksAfterEmphasis",
            "**bold** and *it* with `code` and [a link](http://x.test)\n",
            {{MarkupKind::strong, 1}, {MarkupKind::emphasis, 1}, {MarkupKind::inlineCode, 1}, {MarkupKind::link, 1}}},
        WaitingDelimitersCase{"imagesAfterEmphasis",
                              "**bold** and *it* with `code` and ![an image](http://x.test/i.png)\n",
                              {{MarkupKind::strong, 1}, {MarkupKind::emphasis, 1}, {MarkupKind::image, 1}}},
        WaitingDelimitersCase{"linksAfterUnderscores",
                              "__bold__ and _it_ with `code` and [a link](http://x.test)\n",
                              {{MarkupKind::strong, 1}, {MarkupKind::emphasis, 1}, {MarkupKind::link, 1}}},
        WaitingDelimitersCase{"linksAfterStrikethrough",
                              "~~struck~~ and ~it~ with `code` and [a link](http://x.test)\n",
                              {{MarkupKind::strikethrough, 2}, {MarkupKind::link, 1}}},
        WaitingDelimitersCase{"linksAfterQuotes",
                              "\"quoted\" and 'single' with [a link](http://x.test)\n",
                              {{MarkupKind::link, 1}, {MarkupKind::emphasis, 0}}},
        WaitingDelimitersCase{"linksAfterUnclosedEmphasis",
                              "*open and _open with [a link](http://x.test)\n",
                              {{MarkupKind::link, 1}, {MarkupKind::emphasis, 0}}},
        WaitingDelimitersCase{
            "nestedBracketsAfterEmphasis",
            "**bold** and *it* with [[nested](http://x.test)] and [a [b](http://y.test)](http://x.test)\n",
            {{MarkupKind::strong, 1}, {MarkupKind::emphasis, 1}, {MarkupKind::link, 2}}},
        WaitingDelimitersCase{"attributeSpansAfterEmphasis",
                              "**bold** and *it* with ^[an attribute](k: 1)\n",
                              {{MarkupKind::strong, 1}, {MarkupKind::emphasis, 1}, {MarkupKind::inlineAttributes, 1}}}),
    [](const ::testing::TestParamInfo<WaitingDelimitersCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace markdown
