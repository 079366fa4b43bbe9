#include "assistant/render/MarkdownLongTables.h"

#include "assistant/render/MarkdownBlockRenderer.h"
#include "assistant/render/MarkdownRender.h"
#include "tests/support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace assistant {
namespace {

/// `count` rows made by `row` from their number.
template <typename Row>
std::string rows(int count, Row row) {
    std::string text;
    for (int i = 0; i < count; ++i) text += row(i);
    return text;
}

std::string plainRow(int i) { return "| " + std::to_string(i) + " | cell | more |\n"; }

/// Rows with inline markup, escaped pipes, empty, short and long rows, entities and links.
std::string markedRow(int i) {
    switch (i % 6) {
        case 0: return "| **" + std::to_string(i) + "** | `a|b` | [link](http://x.test/" + std::to_string(i) + ") |\n";
        case 1: return "| a \\| b | | *c* |\n";
        case 2: return "|  |  |  |\n";
        case 3: return "| only one |\n";
        case 4: return "| x | y | z | beyond | the header |\n";
        default: return "| &amp; &copy; | ~~gone~~ | <b>html</b> |\n";
    }
}

const std::string kHeading = "| A | B | C |\n|---|:-:|--:|\n";

/// The blocks the view shows for the whole answer parsed at once.
MarkdownRender wholeBlocks(const std::string& answer) {
    const StackElement whole = *MarkdownBlockRenderer::blocks(answer).as<StackElement>();
    const markdown::Document document = markdown::Document::parsing(answer);
    MarkdownRender blocks;
    for (std::size_t i = 0; i < whole.children.size(); ++i) {
        const bool ofDocument = i < static_cast<std::size_t>(document.childCount());
        blocks.appendBlocksOf(
            whole.children[i],
            ofDocument ? document.child(static_cast<int64_t>(i))->kind() : markdown::MarkupKind::paragraph, 10);
    }
    return blocks;
}
/// Memory is measured without the sanitizers only, where a smaller table is as good a check of the
/// text and takes a tenth of the time.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kTableBytes = 400'000;
#else
constexpr std::size_t kTableBytes = 4'000'000;
#endif
constexpr int kRows = 2 * MarkdownLongTables::kMinimumRows;

// However a long table is read, the answer renders as one parse of the whole renders it: the same
// blocks, the tables' texts with every row in its place.
TEST(MarkdownLongTables, AnAnswerWithLongTablesRendersAsTheWholeParsed) {
    const std::string table = kHeading + rows(kRows, markedRow);
    const struct {
        const char* what;
        std::string answer;
        std::size_t longTables;
    } cases[] = {
        {"between paragraphs", "Intro.\n\n" + table + "\nAfter.\n", 1},
        {"the header row ending a paragraph", "Results:\n" + table + "\nAfter.", 1},
        {"at the end without a line feed", table + "| last | row |", 1},
        {"two tables", table + "\n" + kHeading + rows(kRows, plainRow) + "\n# End\n", 2},
        {"a heading ending it", kHeading + rows(kRows, plainRow) + "# Heading\n" + rows(10, plainRow), 1},
        {"a quote ending it", kHeading + rows(kRows, plainRow) + "> quoted\n" + rows(10, plainRow), 1},
        {"carriage returns",
         "Intro\r\n\r\n| A | B |\r\n|---|---|\r\n" +
             rows(kRows, [](int i) { return "| " + std::to_string(i) + " | x |\r\n"; }) + "\r\nAfter",
         1},
        {"links defined elsewhere",
         "[ref]: http://x.test/ref\n\n" + kHeading +
             rows(kRows, [](int i) { return i % 2 ? "| [ref] | ^[note] |\n" : "| [undefined] | [ref][] |\n"; }) +
             "\n^[note]: {a: 1}\n",
         1},
        {"table lines in a code block before a table", "```\n" + kHeading + rows(kRows, plainRow) + "```\n\n" + table,
         1},
        {"table lines in a comment closed among them before a table",
         "<!--\n" + kHeading + rows(kRows, [](int i) { return i == 3 ? std::string("| --> |\n") : plainRow(i); }) +
             "\n" + table,
         1},
        {"a table in a list item", "- item\n\n  " + kHeading + rows(kRows, [](int i) { return "  " + plainRow(i); }),
         0},
        {"a short table", kHeading + rows(10, plainRow), 0},
        {"a footnote line in a paragraph after it", table + "\npara one\n\n[^1]: The note.\n", 1},
        {"a footnote line the parser drops before a long paragraph after it",
         table + "\n[^1]: http://x.test/note\n\n" +
             rows(kRows, [](int i) { return "line " + std::to_string(i) + "\n"; }),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<const MarkdownRender> render = MarkdownRender::of(c.answer);
        const MarkdownRender whole = wholeBlocks(c.answer);
        EXPECT_EQ(render->topLevelBlockCount, markdown::Document::parsing(c.answer).childCount());
        ASSERT_EQ(render->blocks.size(), whole.blocks.size());
        for (std::size_t i = 0; i < whole.blocks.size(); ++i) {
            EXPECT_EQ(*render->elementOf(i), *whole.elementOf(i)) << "block " << i;
            EXPECT_EQ(render->blocks[i].spacingAbove, whole.blocks[i].spacingAbove) << "block " << i;
        }
        const std::optional<MarkdownLongTables::Reduction> reduction = MarkdownLongTables::reduce(c.answer);
        EXPECT_EQ(reduction ? reduction->tables.size() : 0, c.longTables);
    }
}

// Long tables among lines that end them, start other blocks, open and close HTML blocks and code,
// define links or indent the table into a list item, in a seeded random mix: each answer renders as
// the whole parsed.
TEST(MarkdownLongTables, AnswersOfLongTablesAmongOtherBlocksRenderAsTheWholeParsed) {
    const std::vector<std::string> lines = {
        "| a | b |", "|---|---|", "| x |", "a | b", "# h",         "> q",         "- l",         "  - l",
        "```",       "~~~",       "<!--",  "-->",   "<div>",       "</div>",      "    code",    "",
        "[a]: /u",   "[a]",       "^[n]",  "**b**", "|",           "\\|",         "text",        "1. one",
        "<script>",  "</script>", "===",   "---",   "  | c | d |", "  |---|---|", "| [a] | x |", "| `a|b` |",
        "<?",        "?>",
    };
    std::mt19937 random(7);
    const auto any = [&] { return lines[random() % lines.size()]; };
    int reduced = 0;
    for (int round = 0; round < 60; ++round) {
        std::string answer;
        for (int block = 1 + static_cast<int>(random() % 6); block > 0; --block) {
            if (random() % 2) {
                const std::string indent = random() % 5 == 0 ? "  " : "";
                answer += indent + "| A | B |\n" + indent + "|---|---|\n";
                for (int row = 250 + static_cast<int>(random() % 300); row > 0; --row) {
                    answer += random() % 60 == 0 ? any() + "\n"
                                                 : indent + "| " + std::to_string(row) + " | " + any() + " |\n";
                }
            } else {
                for (int line = static_cast<int>(random() % 5); line > 0; --line) answer += any() + "\n";
            }
            if (random() % 2) answer += "\n";
        }
        SCOPED_TRACE(answer);
        const std::shared_ptr<const MarkdownRender> render = MarkdownRender::of(answer);
        const MarkdownRender whole = wholeBlocks(answer);
        ASSERT_EQ(render->blocks.size(), whole.blocks.size());
        for (std::size_t i = 0; i < whole.blocks.size(); ++i) {
            ASSERT_EQ(*render->elementOf(i), *whole.elementOf(i)) << "block " << i;
        }
        reduced += MarkdownLongTables::reduce(answer) ? 1 : 0;
    }
    EXPECT_GT(reduced, 5) << "answers whose long tables were read a batch at a time";
}

// A table of 4 MB takes the render near its text at its peak. Before, the parse held a node for
// each row, cell and text, cmark-gfm's and the document's: for 8 MB, 372 MB with rows of 37 bytes
// and 2 GB with rows of 6 (36 and 32 MB since).
TEST(MarkdownLongTables, ALongTableCostsTheRenderLittleMoreThanItsText) {
    const struct {
        const char* what;
        std::string row;
    } cases[] = {
        {"rows of 14 bytes", "| a | b | c |\n"},
        {"rows of 6 bytes", "|1|2|\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string answer = kHeading;
        while (answer.size() + c.row.size() < kTableBytes) answer += c.row;
        ASSERT_TRUE(testsupport::resetResidentPeak());
        const long long before = testsupport::residentPeakBytes();
        const std::shared_ptr<const MarkdownRender> render = MarkdownRender::of(answer);
        const long long peak = testsupport::residentPeakBytes() - before;
        // A piece of its lines at a time, the line feeds between the pieces left out.
        std::string text;
        for (std::size_t i = 0; i < render->blocks.size(); ++i) {
            text += (i == 0 ? "" : "\n") + render->elementOf(i)->as<TextElement>()->text.string();
        }
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + (answer.size() - kHeading.size()) / c.row.size() - 1);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(peak, 10 * static_cast<long long>(answer.size())) << peak / 1048576 << " MB";
#else
        (void)peak;
#endif
    }
}

}  // namespace
}  // namespace assistant
