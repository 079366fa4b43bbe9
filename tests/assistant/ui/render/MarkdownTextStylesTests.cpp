// Headings are heavy in every script: their Chinese characters come from a face of the heading's
// weight, not from a regular face beside a bold Latin one. Code is set in a fixed-pitch face, its
// Chinese characters in a face of its weight as well, and code blocks in one monospaced face for
// every script, so that their columns line up.
#include "assistant/ui/render/MarkdownTextStyles.h"

#include "assistant/render/MarkdownBlockRenderer.h"
#include "assistant/ui/panel/PanelStyle.h"
#include "assistant/ui/render/MarkdownCodeBlockView.h"
#include "assistant/ui/render/StyledTextFormats.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "assistant/ui/widgets/TextStyles.h"
#include "tests/support/WidgetParts.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace ui {
namespace {

/// The faces `text`, in `font`, is drawn with: "family/style" and the face's own weight.
QList<std::pair<QString, int>> facesOf(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<std::pair<QString, int>> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        faces.append(
            {raw.familyName() + '/' + raw.styleName(), QFontDatabase::weight(raw.familyName(), raw.styleName())});
    }
    return faces;
}

TEST(MarkdownTextStyles, ChineseInHeadingsTakesTheHeadingsWeight) {
    ASSERT_FALSE(cjkFamilyWithWeights().isEmpty()) << "scripts/setup installs a CJK family with a bold face";
    using assistant::TextStyle;
    struct Case {
        const char* what;
        QFont font;
        bool heavy;
    };
    const Case cases[] = {
        {"level 1", fontOf({TextStyle::title2, true}), true},
        {"level 2", fontOf({TextStyle::title3, true}), true},
        {"level 3", fontOf({TextStyle::headline, false}), true},
        {"level 4", fontOf({TextStyle::subheadline, true}), true},
        {"strong text in a paragraph",
         [] {
             QFont font = fontOf({TextStyle::callout, false});
             font.setBold(true);
             return font;
         }(),
         true},
        {"a sheet's header", headlineFont(), true},
        {"a paragraph", fontOf({TextStyle::callout, false}), false},
        {"a label", bodyFont(), false},
    };
    for (const Case& c : cases) {
        const auto latin = facesOf(c.font, "Heading");
        const auto chinese = facesOf(c.font, QString::fromUtf8("三级标题"));
        ASSERT_EQ(latin.size(), 1) << c.what;
        ASSERT_EQ(chinese.size(), 1) << c.what;
        if (c.heavy) {
            EXPECT_GE(latin[0].second, QFont::DemiBold) << c.what << ": " << latin[0].first.toStdString();
            EXPECT_GE(chinese[0].second, QFont::DemiBold) << c.what << ": " << chinese[0].first.toStdString();
        } else {
            EXPECT_LT(chinese[0].second, QFont::DemiBold) << c.what << ": " << chinese[0].first.toStdString();
        }
    }
}

/// The font the first list marker of `source` is drawn in.
QFont listMarkerFont(std::string_view source) {
    const assistant::MarkdownElement blocks = assistant::MarkdownBlockRenderer::blocks(source);
    const auto& list = *blocks.as<assistant::StackElement>()->children.at(0).as<assistant::StackElement>();
    const auto& row = *list.children.at(0).as<assistant::StackElement>();
    return fontOf(row.children.at(0).as<assistant::TextElement>()->font);
}

/// The font inline code is drawn in inside a paragraph.
QFont inlineCodeFont() {
    assistant::StyledText text;
    text.append({"x = 1", assistant::InlinePresentationIntent::code, std::nullopt});
    TextBlockLayout layout;
    setStyledText(layout, text);
    return layout.formats().value(0).format.font().resolve(fontOf({}));
}

TEST(MarkdownTextStyles, EveryMonospacedStyleIsSetInAFixedPitchFaceWithCjkWeights) {
    ASSERT_FALSE(cjkFamilyWithWeights().isEmpty()) << "scripts/setup installs a CJK family with a bold face";
    ASSERT_FALSE(monospacedCjkFamily().isEmpty()) << "scripts/setup installs a monospaced CJK face";
    MarkdownCodeBlockView card("def f():\n    return 1\n", QString("python"));
    struct Case {
        const char* what;
        QFont font;
        /// The family of its Chinese characters.
        QString cjkFamily;
    };
    const Case cases[] = {
        {"code block text", testsupport::part<SelectableTextView>(card, "codeText")->baseFont(), monospacedCjkFamily()},
        {"code block language", testsupport::part<SelectableTextView>(card, "languageLabel")->baseFont(),
         monospacedCjkFamily()},
        {"digit hints", panel::caption2MonospacedFont(), cjkFamilyWithWeights()},
        {"list numbers", listMarkerFont("9. nine\n10. ten\n"), cjkFamilyWithWeights()},
        {"list bullets", listMarkerFont("- item\n"), cjkFamilyWithWeights()},
        {"inline code", inlineCodeFont(), cjkFamilyWithWeights()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every Latin character is as wide as any other (the code's face has CJK characters of twice
        // that width, which the font database does not count as fixed pitch), and Python's indent
        // keeps its width: a space is as wide as any letter.
        const QFontMetricsF metrics(c.font);
        EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("mmmm"));
        EXPECT_EQ(metrics.horizontalAdvance("    "), metrics.horizontalAdvance("mmmm"));
        EXPECT_EQ(metrics.horizontalAdvance("1111"), metrics.horizontalAdvance("0000"));

        // Chinese characters come from the family with real weights, in the font's weight.
        const auto regular = facesOf(c.font, QString::fromUtf8("代码"));
        ASSERT_EQ(regular.size(), 1);
        EXPECT_TRUE(regular[0].first.startsWith(c.cjkFamily + '/')) << regular[0].first.toStdString();
        EXPECT_LT(regular[0].second, QFont::DemiBold) << regular[0].first.toStdString();
        QFont bold = c.font;
        bold.setBold(true);
        const auto heavy = facesOf(bold, QString::fromUtf8("代码"));
        ASSERT_EQ(heavy.size(), 1);
        EXPECT_GE(heavy[0].second, QFont::DemiBold) << heavy[0].first.toStdString();
    }
}

TEST(MarkdownTextStyles, CodeColumnsLineUpInEveryScript) {
    ASSERT_FALSE(monospacedCjkFamily().isEmpty()) << "scripts/setup installs a monospaced CJK face";
    MarkdownCodeBlockView card(QString::fromUtf8("abcdefgh|0123\n中文中文|0123\n"), std::nullopt);
    QFont font = testsupport::part<SelectableTextView>(card, "codeText")->baseFont();
    // Lines of code and where their bar stands: a CJK character takes two columns.
    const std::pair<QString, int> lines[] = {
        {"abcdefgh|0123", 8},
        {QString::fromUtf8("中文中文|0123"), 4},
        {QString::fromUtf8("ab中文cd|0123"), 6},
    };
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        font.setBold(bold);
        // The bars stand one above the other, and every line has one height.
        std::optional<std::pair<qreal, qreal>> first;
        for (const auto& [text, bar] : lines) {
            SCOPED_TRACE(text.toStdString());
            QTextLayout layout(text, font);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            const std::pair<qreal, qreal> placed{line.cursorToX(bar), line.height()};
            if (!first) first = placed;
            EXPECT_GT(placed.first, 0);
            EXPECT_DOUBLE_EQ(placed.first, first->first);
            EXPECT_DOUBLE_EQ(placed.second, first->second);
        }
    }
}

}  // namespace
}  // namespace ui
