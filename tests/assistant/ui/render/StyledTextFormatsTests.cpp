/*
 * Checks how setStyledText turns a StyledText into a TextBlockLayout's plain text and its list of
 * format ranges, where a StyledText is a sequence of runs, each with an inline intent and an
 * optional link. In these cases a run with no intent and no link adds text but no range. Each
 * styled run gets one range, with its start and length counted in UTF-16 units. A link adds
 * anchor, underline and link colour on top of its intent's own format.
 */
#include "assistant/ui/render/StyledTextFormats.h"

#include "assistant/ui/render/MarkdownTextStyles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ui {
namespace {

using assistant::InlinePresentationIntent;
using assistant::StyledRun;
using assistant::StyledText;

TEST(StyledTextFormats, EachIntentGetsItsFormatOverItsRunOnly) {
    // Pairs each intent with a check of the one font property its format must set.
    struct Case {
        InlinePresentationIntent intent;
        std::function<bool(const QTextCharFormat&)> holds;
    };
    const Case cases[] = {
        {InlinePresentationIntent::stronglyEmphasized,
         [](const QTextCharFormat& format) { return format.fontWeight() == QFont::Bold; }},
        {InlinePresentationIntent::emphasized, [](const QTextCharFormat& format) { return format.fontItalic(); }},
        {InlinePresentationIntent::code, [](const QTextCharFormat& format) { return format.fontFixedPitch(); }},
        {InlinePresentationIntent::strikethrough, [](const QTextCharFormat& format) { return format.fontStrikeOut(); }},
    };
    for (const Case& c : cases) {
        StyledText text;
        // The plain runs on both sides show that the range covers the styled run and does not
        // spill into its neighbours.
        text.append({"plain ", InlinePresentationIntent::none, std::nullopt});
        text.append({"styled", c.intent, std::nullopt});
        text.append({" tail", InlinePresentationIntent::none, std::nullopt});
        TextBlockLayout layout;
        setStyledText(layout, text);
        EXPECT_EQ(layout.text(), "plain styled tail");
        // Only the styled run yields a range; printing the intent's number tells which case
        // failed.
        ASSERT_EQ(layout.formats().size(), 1) << static_cast<int>(c.intent);
        const QTextLayout::FormatRange& range = layout.formats().front();
        // "plain " is six units long, so the styled run starts at 6, and "styled" is six more.
        EXPECT_EQ(range.start, 6);
        EXPECT_EQ(range.length, 6);
        EXPECT_TRUE(c.holds(range.format)) << static_cast<int>(c.intent);
        // A run without a link must not become a clickable anchor, whatever its intent.
        EXPECT_FALSE(range.format.isAnchor());
    }
}

TEST(StyledTextFormats, ALinkIsAnUnderlinedAnchorInTheLinkColour) {
    StyledText text;
    text.append({"see ", InlinePresentationIntent::none, std::nullopt});
    text.append({"文档", InlinePresentationIntent::stronglyEmphasized, std::string("https://example.test/a")});
    TextBlockLayout layout;
    setStyledText(layout, text);
    ASSERT_EQ(layout.formats().size(), 1);
    const QTextLayout::FormatRange& range = layout.formats().front();
    // Ranges count UTF-16 units, not UTF-8 bytes.
    EXPECT_EQ(range.start, 4);
    EXPECT_EQ(range.length, 2);
    EXPECT_TRUE(range.format.isAnchor());
    EXPECT_EQ(range.format.anchorHref(), "https://example.test/a");
    EXPECT_TRUE(range.format.fontUnderline());
    EXPECT_EQ(range.format.foreground().color(), linkColor());
    // The link keeps its run's bold weight as well as the link styling.
    EXPECT_EQ(range.format.fontWeight(), QFont::Bold);
}

TEST(StyledTextFormats, InvalidUtf8IsShownAsReplacementCharacters) {
    TextBlockLayout invalid;
    // Bytes that are not valid UTF-8 must still give readable text rather than cutting the run
    // short or emptying it.
    setStyledText(invalid, StyledText::plain(std::string("ok \xff\xfe end")));
    EXPECT_EQ(invalid.text(), QString::fromUtf8("ok \xef\xbf\xbd\xef\xbf\xbd end"));
    // A positive height at width 300 shows the layout still measures the converted text.
    EXPECT_GT(invalid.height(300), 0);
}

}  // namespace
}  // namespace ui
