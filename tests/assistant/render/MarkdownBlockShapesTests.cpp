/*
 * Checks how a render groups its blocks by shape. Each block indexes the render's shape table, and
 * that entry's line widths must equal what lineColumnsOf measures for the block's element. Blocks
 * share an entry only when those measures agree. The tests also check the per-line counting
 * itself, and the shape runs that tally shape uses and spacing over fixed-size ranges of blocks.
 */
#include "assistant/render/MarkdownBlockShapes.h"
#include "assistant/render/MarkdownRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assistant {
namespace {

// Each case decides only whether the first and last blocks share a shape. The loop then checks
// every block against its own measure, and that a shape's recorded block never comes after a block
// that uses it.
TEST(MarkdownBlockShapes, BlocksShareAShapeOnlyWhenTheirEstimatesReadTheSame) {
    const struct {
        const char* source;
        bool shared;  // the first and the last block
    } cases[] = {
        {"- one\n- two\n", true},
        {"- one\n- three\n", false},
        {"- one\n- `on`e\n", false},  // inline code counts wider
        {"- one\n- on\xC3\xA9\n", false},
        {"p\n\nq\n", true},
        {"# p\n\nq\n", false},
        {"---\n\n***\n", true},
        {"```\nab\n```\n\n```\ncd\n```\n", true},
        {"```\nab\ncd\n```\n\n```\nabcd\n```\n", false},
        {"> one\n>\n> two\n", false},  // the first and the last part of a quote
        {"- one\n  - two\n- six\n  - ten\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto render = MarkdownRender::of(c.source);
        ASSERT_GE(render->blocks.size(), 2u);
        EXPECT_EQ(render->blocks.front().shape == render->blocks.back().shape, c.shared);
        for (std::size_t i = 0; i < render->blocks.size(); ++i) {
            const MarkdownBlockShape& shape = render->shapes[render->blocks[i].shape];
            EXPECT_EQ(shape.lineColumns, MarkdownBlockShape::lineColumnsOf(*render->elementOf(i))) << i;
            EXPECT_LE(shape.block, i);
        }
    }
}

// Wraps styled text as an element, so widths can be measured without parsing any markdown.
MarkdownElement textOf(StyledText styled) {
    TextElement text;
    text.text = std::move(styled);
    return {std::move(text)};
}

MarkdownElement stackOf(StackElement::Axis axis, std::vector<MarkdownElement> children) {
    StackElement stack;
    stack.axis = axis;
    stack.children = std::move(children);
    return {std::move(stack)};
}

// q is the width of one plain character, counted in quarter columns.
TEST(MarkdownBlockShapes, CountsTheColumnsOfEachLine) {
    constexpr uint32_t q = MarkdownBlockShape::kQuarters;
    StyledText text = StyledText::plain("a");
    text.append({"b", InlinePresentationIntent::code, std::nullopt});
    text.append({"\xE4\xB8\xAD\nxy\xE2\x80\xA8z", InlinePresentationIntent::none, std::nullopt});
    // The result holds, for each text, its line count followed by each line's width in quarters.
    // For "ab\n\nc\n" below that is 3 lines of 2q, 0 and q, with no fourth line after the final
    // feed.
    EXPECT_EQ(MarkdownBlockShape::lineColumnsOf(textOf(text)),
              (std::vector<uint32_t>{3, q + (q + 1) + 2 * q, 2 * q, q}));
    // A code block's last line feed ends its last line.
    EXPECT_EQ(MarkdownBlockShape::lineColumnsOf({CodeBlockElement{"ab\n\nc\n", std::nullopt}}),
              (std::vector<uint32_t>{3, 2 * q, 0, q}));
    // In a row, the marker and the content; in a column, each child.
    const MarkdownElement row =
        stackOf(StackElement::Axis::horizontal,
                {textOf(StyledText::plain("1.")),
                 stackOf(StackElement::Axis::vertical,
                         {textOf(StyledText::plain("ab")), {CodeBlockElement{"x", std::nullopt}}})});
    // Each text of the row adds its own count and widths in order: 1 line of 2q for the marker
    // "1.", 1 of 2q for "ab", then 1 of q for the code "x".
    EXPECT_EQ(MarkdownBlockShape::lineColumnsOf(row), (std::vector<uint32_t>{1, 2 * q, 1, 2 * q, 1, q}));
}

// 2500 items alternating between two shapes, followed by a paragraph of a third, give 2501 blocks
// spread over three runs of at most kShapeRun blocks each.
TEST(MarkdownBlockShapes, RunsCountTheShapesAndSpacingOfTheirBlocks) {
    std::string source;
    for (int i = 0; i < 2500; ++i) source += i % 2 ? "- one\n" : "- three\n";
    source += "\ntext\n";
    const auto render = MarkdownRender::of(source);
    ASSERT_EQ(render->blocks.size(), 2501u);
    ASSERT_EQ(render->shapeRuns.size(), 3u);
    for (std::size_t run = 0; run < render->shapeRuns.size(); ++run) {
        SCOPED_TRACE(run);
        const std::size_t first = run * MarkdownRender::kShapeRun;
        const std::size_t last = std::min(render->blocks.size(), first + MarkdownRender::kShapeRun);
        std::vector<uint32_t> counts(render->shapes.size());
        double spacing = 0;
        for (std::size_t i = first; i < last; ++i) {
            ++counts[render->blocks[i].shape];
            // Block 0 has nothing above it, so its spacing is left out; each later block adds the
            // gap above it to its own run.
            spacing += i == 0 ? 0 : render->blocks[i].spacingAbove;
        }
        std::vector<uint32_t> counted(render->shapes.size());
        // A run stores pairs of shape and count. Summing them into a table indexed by shape makes
        // the check independent of pair order and of a shape listed twice.
        for (const auto& [shape, count] : render->shapeRuns[run].shapeCounts) counted[shape] += count;
        EXPECT_EQ(counted, counts);
        EXPECT_EQ(render->shapeRuns[run].spacing, spacing);
    }
    EXPECT_EQ(render->shapes.size(), 3u);
}

}  // namespace
}  // namespace assistant
