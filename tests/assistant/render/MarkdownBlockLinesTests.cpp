/*
 * Tests how rendered markdown blocks map to the 1-based source lines they start on.
 * MarkdownBlockLines stores each block's line and finds the block for a line. MarkdownRender::of
 * fills it the same way whether the source is parsed whole or in parts. parsedLineAt and
 * parsedLineStart count lines the way the parser ends them, treating \r\n, \r and \n each as one
 * line end.
 */
#include "assistant/render/MarkdownBlockLines.h"

#include "assistant/render/MarkdownRender.h"
#include "assistant/render/MarkdownSourceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assistant {
namespace {

// Collects the start line of every block of a render, in block order.
std::vector<uint32_t> linesOf(const MarkdownRender& render) {
    std::vector<uint32_t> lines;
    for (std::size_t i = 0; i < render.lines.size(); ++i) lines.push_back(render.lines.lineOf(i));
    return lines;
}

TEST(MarkdownBlockLines, FindsEachBlocksLineAndTheBlockOfEachLine) {
    // Steps of every size a byte holds and beyond it, across several chunks, and blocks that share
    // a line.
    std::vector<uint32_t> lines;
    uint32_t line = 3;
    for (int i = 0; i < 5000; ++i) {
        line += static_cast<uint32_t>(i % 7 == 0 ? 254 + i % 3 : i % 5 == 0 ? 0 : i % 4);
        if (i == 2047) line += 1'000'000;
        lines.push_back(line);
    }
    MarkdownBlockLines blocks;
    for (uint32_t l : lines) blocks.append(l);
    ASSERT_EQ(blocks.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(blocks.lineOf(i), lines[i]) << i;
        // The last block of its line, and before the first line of all the first block.
        std::size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1] == lines[i]) ++last;
        // A line maps to the last block starting on it, and a line with no block maps to the last
        // block before it.
        ASSERT_EQ(blocks.blockAt(lines[i]), last) << i;
        if (i + 1 < lines.size() && lines[i + 1] > lines[i] + 1) {
            ASSERT_EQ(blocks.blockAt(lines[i] + 1), last) << i;
        }
    }
    EXPECT_EQ(blocks.blockAt(1), 0u);
    EXPECT_EQ(MarkdownBlockLines().blockAt(1), std::nullopt);

    // A line before the previous block's counts as that block's.
    blocks.append(5);
    EXPECT_EQ(blocks.lineOf(blocks.size() - 1), lines.back());
}

TEST(MarkdownRender, EachBlockKnowsTheLineItStartsOn) {
    std::string table = "| a | b |\n|---|---|\n";
    for (int i = 0; i < 300; ++i) table += "| " + std::to_string(i) + " | x |\n";
    std::string paragraph;
    for (int i = 0; i < 300; ++i) paragraph += "line " + std::to_string(i) + "\n";
    const struct {
        const char* what;
        std::string source;
        std::vector<uint32_t> lines;  // of the first blocks
    } cases[] = {
        {"sections", "# Title\n\nA paragraph\non two lines.\n\n---\n\n```\ncode\n```\nAfter.\n", {1, 3, 6, 8, 11}},
        {"a list a row at a time", "Intro\n\n- one\n- two\n  - nested\n- three\n\n  loose\n", {1, 3, 4, 6}},
        {"a quote a child at a time", "> first\n>\n> second\n> still\n\n> > deep\n", {1, 3, 6}},
        {"line ends of every kind", "a\r\n\r\nb\r\rc\n\nd\n", {1, 3, 5, 7}},
        {"a long table a piece of its rows at a time", "Before.\n\n" + table + "\nAfter.\n\n- item\n",
         {1, 3, 131, 259, 306, 308}},
        {"a long paragraph a piece of its lines at a time", "Before.\n\n" + paragraph + "\nAfter.\n",
         {1, 3, 131, 259, 304}},
        {"a footnote line last", "Text.[^1]\n\n[^1]: https://example.com\n\nMore.\n", {1, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto whole = MarkdownRender::of(c.source);
        const std::vector<uint32_t> lines = linesOf(*whole);
        ASSERT_GE(lines.size(), c.lines.size());
        EXPECT_EQ(std::vector<uint32_t>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(c.lines.size())),
                  c.lines);
        // Parsed in parts, the blocks start on the same lines of the answer.
        for (const std::size_t part : {8u, 32u, 256u}) {
            // The whole list of lines is compared, not just the leading ones given in the case.
            EXPECT_EQ(linesOf(*MarkdownRender::of(c.source, part)), lines) << part;
        }
    }
}

TEST(MarkdownSourceLines, LinesEndWhereTheParserEndsThem) {
    const std::string_view text = "a\r\nb\rc\n\nd";
    const struct {
        std::size_t position;
        uint32_t line;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {7, 4}, {8, 5}, {9, 5}, {100, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(parsedLineAt(text, c.position), c.line) << c.position;
    }
    EXPECT_EQ(parsedLineStart(text, 1), 0u);
    EXPECT_EQ(parsedLineStart(text, 2), 3u);
    EXPECT_EQ(parsedLineStart(text, 3), 5u);
    EXPECT_EQ(parsedLineStart(text, 5), 8u);
    // A line past the last one starts at the end of the text.
    EXPECT_EQ(parsedLineStart(text, 9), text.size());
    EXPECT_EQ(parsedLineAt(std::u16string_view(u"x\ny"), 2), 2u);
}

}  // namespace
}  // namespace assistant
