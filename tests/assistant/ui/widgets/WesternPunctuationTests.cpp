#include "assistant/ui/widgets/WesternPunctuation.h"

#include "assistant/ui/widgets/TextBlockLayout.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ui {
namespace {

using Spans = std::vector<std::pair<int, int>>;

Spans spansOf(const QList<QTextLayout::FormatRange>& ranges, const QString& family) {
    Spans spans;
    for (const QTextLayout::FormatRange& range : ranges) {
        EXPECT_EQ(range.format.fontFamilies().toStringList(), QStringList{family});
        spans.emplace_back(range.start, range.length);
    }
    return spans;
}

TEST(WesternPunctuation, TakesTheLatinFaceWhereNoCjkCharacterStandsBeside) {
    const struct {
        const char* text;
        Spans spans;
    } cases[] = {
        {"it’s", {{2, 1}}},
        {"“fine” – ok…", {{0, 1}, {5, 1}, {7, 1}, {11, 1}}},
        {"a’’b——", {{1, 2}, {4, 2}}},
        {"他说“你好”……", {}},
        // The quote beside 说 keeps the CJK width, the one after the Latin word takes the Latin face.
        {"他说“hello”", {{8, 1}}},
        {"“你好” – ok", {{5, 1}}},
        {"全角：“quoted”。", {}},
        {"plain 'straight' quotes -- stay", {}},
        // Characters outside the basic plane: an ideograph of CJK extension B, an emoji.
        {"𠀀“𠀁”", {}},
        {"😀’s", {{2, 1}}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(spansOf(westernPunctuationRanges(text, {}, QStringLiteral("Latin")), QStringLiteral("Latin")),
                  c.spans)
            << c.text;
    }
}

TEST(WesternPunctuation, LeavesWhatHasAFamilyOfItsOwnAndDoesNothingWithoutAFace) {
    const QString text = QString::fromUtf8("it’s `it’s`");
    QTextCharFormat code;
    code.setFontFamilies(QStringList{QStringLiteral("Mono")});
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QList<QTextLayout::FormatRange> formats{{0, 4, bold}, {5, 6, code}};
    EXPECT_EQ(spansOf(westernPunctuationRanges(text, formats, QStringLiteral("Latin")), QStringLiteral("Latin")),
              (Spans{{2, 1}}));
    EXPECT_TRUE(westernPunctuationRanges(text, {}, QString()).isEmpty());
}

qreal naturalWidthOf(const QString& text, const QFont& font) {
    TextBlockLayout layout;
    layout.setFont(font);
    layout.setText(text);
    return layout.naturalWidth();
}

// Body text draws Latin letters and CJK characters from one CJK face. An apostrophe or a curly quote
// from that face is a full CJK cell wide, which leaves a gap inside every English contraction.
TEST(WesternPunctuation, ApostrophesInEnglishAreNarrowAndQuotesInChineseKeepTheirCell) {
    ASSERT_FALSE(latinFamily().isEmpty());
    const QFont font = bodyFont();
    const qreal cell = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8("中"));
    const qreal straight = naturalWidthOf(QStringLiteral("it's don't I'm"), font);
    const qreal curly = naturalWidthOf(QString::fromUtf8("it’s don’t I’m"), font);
    EXPECT_LT(curly - straight, 3 * 0.25 * cell) << straight << " straight, " << curly << " curly";

    const qreal chinese = naturalWidthOf(QString::fromUtf8("说“你好”"), font);
    EXPECT_GE(chinese, 4.8 * cell) << chinese << " for five cells of " << cell;
}

}  // namespace
}  // namespace ui
