// Input shapes on which the parser once took time quadratic in their size: each is parsed at a
// size that used to take seconds, and its tree checked.
#include "Markdown/Markdown.h"
#include "RepeatedText.h"

#include <gtest/gtest.h>

#include <functional>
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

}  // namespace
}  // namespace markdown
