// Headings are heavy in every script: their Chinese characters come from a face of the heading's
// weight, not from a regular face beside a bold Latin one.
#include "assistant/ui/render/MarkdownTextStyles.h"

#include "assistant/ui/widgets/TextStyles.h"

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

}  // namespace
}  // namespace ui
