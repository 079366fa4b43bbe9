#include "assistant/ui/widgets/TextBlockLayout.h"

#include "tests/support/AllocationCount.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/StallMeter.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace ui {
namespace {

QFont textFont() {
    QFont font;
    font.setPixelSize(13);
    return font;
}

struct ReferenceLine {
    int start;
    qreal y;
    qreal height;
};

/// The lines one QTextLayout of the whole paragraph makes at a width, as the text has always been
/// wrapped: at word boundaries, and anywhere inside a word longer than a line.
std::vector<ReferenceLine> referenceLines(const QString& paragraph, const QFont& font, qreal width) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<ReferenceLine> lines;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        lines.push_back({line.textStart(), y, line.height()});
        y += line.height();
    }
    layout.endLayout();
    return lines;
}

/// Words of 1 to 14 letters, now and then one of 300, and a URL without a break.
QString mixedProse(int length) {
    std::mt19937 random(7);
    QString text;
    while (text.size() < length) {
        const int word = random() % 40 == 0 ? 300 : 1 + static_cast<int>(random() % 14);
        text += QString(word, QChar(u'a' + static_cast<char16_t>(random() % 26))) + QLatin1Char(' ');
        if (random() % 50 == 0) text += QStringLiteral("https://example.test/a/very/long/path?with=query&and=more ");
    }
    return text.left(length);
}

TEST(TextBlockLayout, LongParagraphsWrapWhereOneLayoutOfTheWholeWouldWrap) {
    const QFont font = textFont();
    const std::vector<QString> paragraphs = {
        QString(9000, QLatin1Char('x')),
        mixedProse(12000),
        QString(5000, QChar(0x6587)) + QStringLiteral(" tail"),
    };
    for (const QString& paragraph : paragraphs) {
        for (const qreal width : {137.0, 396.0}) {
            SCOPED_TRACE(paragraph.left(20).toStdString() + " at " + std::to_string(width));
            TextBlockLayout block;
            block.setFont(font);
            block.setText(paragraph);
            const std::vector<ReferenceLine> lines = referenceLines(paragraph, font, width);
            qreal total = 0;
            for (const ReferenceLine& line : lines) total += line.height;
            ASSERT_EQ(block.height(width), std::ceil(total));
            for (const ReferenceLine& line : lines) {
                ASSERT_EQ(block.positionAt(QPointF(0, line.y + line.height / 2), width), line.start)
                    << "line at " << line.y;
            }
        }
    }
}

// A token too long to lay out at once is laid out a piece at a time, each piece a short while; what
// is not laid out yet is estimated and not drawn. Laid out to its end, it is what one layout of the
// whole makes: the same lines, the same height, the same positions under a point.
TEST(TextBlockLayout, ALongTokenLaidOutPieceByPieceEndsAsOneLayoutOfTheWhole) {
    const QFont font = textFont();
    QString token;
    for (int i = 0; i < 60'000; ++i) token += QChar(u'A' + static_cast<char16_t>((i * 7 + i / 64) % 26));
    constexpr qreal kWidth = 396;
    TextBlockLayout block;
    block.setFont(font);
    block.setText(token);
    const qreal first = block.height(kWidth);
    EXPECT_GT(first, 0);
    int pieces = 1;
    while (block.isLayingOut()) {
        ASSERT_LT(pieces, 100'000);
        block.layOutFurther();
        ++pieces;
    }
    const std::vector<ReferenceLine> lines = referenceLines(token, font, kWidth);
    qreal total = 0;
    for (const ReferenceLine& line : lines) total += line.height;
    EXPECT_EQ(block.height(kWidth), std::ceil(total)) << pieces << " pieces";
    for (std::size_t i = 0; i < lines.size(); i += 7) {
        ASSERT_EQ(block.positionAt(QPointF(0, lines[i].y + lines[i].height / 2), kWidth), lines[i].start) << i;
    }
    const ReferenceLine& last = lines.back();
    EXPECT_EQ(block.positionAt(QPointF(kWidth, last.y + last.height / 2), kWidth), token.size());
}

TEST(TextBlockLayout, AppendingLaysOutLikeSettingTheWholeText) {
    const QFont font = textFont();
    const QString text = mixedProse(6000) + QStringLiteral("\n\nsecond paragraph\n") + QString(4000, QLatin1Char('y'));
    TextBlockLayout grown;
    grown.setFont(font);
    for (qsizetype at = 0; at < text.size(); at += 13) {
        grown.appendText(QStringView(text).mid(at, 13));
        if (at % (13 * 50) == 0) grown.height(300);  // laid out part of the way, as the view does
    }
    TextBlockLayout whole;
    whole.setFont(font);
    whole.setText(text);
    ASSERT_EQ(grown.text(), text);
    EXPECT_EQ(grown.height(300), whole.height(300));
    for (int y = 0; y < whole.height(300); y += 7) {
        ASSERT_EQ(grown.positionAt(QPointF(150, y), 300), whole.positionAt(QPointF(150, y), 300)) << y;
    }

    // A text that shares only its start with the old one keeps that start and takes the rest.
    grown.setText(text.left(3000) + QStringLiteral("changed end"));
    whole.setText(text.left(3000) + QStringLiteral("changed end"));
    EXPECT_EQ(grown.height(300), whole.height(300));
    EXPECT_EQ(grown.wordAt(3005), whole.wordAt(3005));
}

TEST(TextBlockLayout, AppendingWhileAskedAtThreeWidthsKeepsEachLikeAFreshLayout) {
    // A streamed plain text is asked for the width with and without the scroll bar and, between
    // snapshots, for a third: each width's layout follows every append.
    const QFont font = textFont();
    const QString text = mixedProse(5000) + QStringLiteral("\nshort\n") + QString(3000, QLatin1Char('z'));
    const std::vector<qreal> widths{286, 300, 700};
    TextBlockLayout grown;
    grown.setFont(font);
    int round = 0;
    for (qsizetype at = 0; at < text.size(); at += 97) {
        grown.appendText(QStringView(text).mid(at, 97));
        grown.height(widths[static_cast<std::size_t>(round++) % widths.size()]);
    }
    TextBlockLayout whole;
    whole.setFont(font);
    whole.setText(text);
    for (const qreal width : widths) {
        ASSERT_EQ(grown.height(width), whole.height(width)) << width;
        for (int y = 0; y < whole.height(width); y += 11) {
            ASSERT_EQ(grown.positionAt(QPointF(width / 2, y), width), whole.positionAt(QPointF(width / 2, y), width))
                << width << " " << y;
        }
    }
}

/// The process's resident memory now, in bytes.
// A line feed per character: each line keeps its place and height, not a layout of its own. Before,
// 131,072 lines took 700 MB (a layout for each, at each of the widths asked for).
TEST(TextBlockLayout, ManyShortLinesCostTheirPlaceAndHeightOnly) {
    constexpr int kLines = 131'072;
    TextBlockLayout block;
    block.setFont(textFont());
    block.setText(QStringLiteral("a\n").repeated(kLines));
    const long long before = testsupport::residentBytes();
    qreal height = 0;
    for (qreal width : {380.0, 396.0, 420.0}) height = block.height(width);
    const qreal lineHeight = block.height(420) / (kLines + 1);
    EXPECT_NEAR(lineHeight, std::ceil(QFontMetricsF(textFont()).height()), 1.0);

    // Drawn and hit at its end, as a view that follows the end of the answer does.
    QImage image(420, 600, QImage::Format_ARGB32);
    QPainter painter(&image);
    block.draw(painter, QRectF(0, 600 - height, 420, height), 0, 0, QRectF(0, 0, 420, 600));
    painter.end();
    EXPECT_EQ(block.positionAt(QPointF(1, height - lineHeight * 1.5), 420), 2 * kLines - 2);
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(testsupport::residentBytes() - before, 64 * 1024 * 1024);
    }
}

TEST(TextBlockLayout, AShortLineLaidOutAtThreeWidthsKeepsAFewBytesForEach) {
    // Where each line starts in the text, and where it stands at each width laid out, with the room
    // their growing vectors keep. Before, with eight bytes a line at each width, it took 57 bytes a line.
    constexpr int kLines = 65'536;
    const int64_t before = testsupport::allocatedBytes();
    TextBlockLayout block;
    block.setFont(textFont());
    block.setText(QStringLiteral("a\n").repeated(kLines));
    for (qreal width : {380.0, 396.0, 420.0}) {
        block.height(width);
        while (block.isLayingOut()) block.layOutFurther();
    }
    const qreal height = block.height(420);
    EXPECT_NEAR(height / (kLines + 1), std::ceil(QFontMetricsF(textFont()).height()), 1.0);
    EXPECT_LT(static_cast<double>(testsupport::allocatedBytes() - before) / kLines, 40);
}

TEST(TextBlockLayout, AppendingToATextWhoseWidthWasMeasuredKeepsNoWidthForTheLinesItGains) {
    // A streamed answer's first fragment is measured unwrapped; the lines appended after it are
    // measured only when the width is asked for again. Before, each line gained kept eight bytes.
    constexpr int kLines = 65'536;
    const QString lines = QStringLiteral("\na").repeated(kLines);
    const auto heldAfterAppending = [&](bool measured) {
        TextBlockLayout block;
        block.setFont(textFont());
        block.setText(QStringLiteral("first"));
        if (measured) block.naturalWidth();
        const int64_t before = testsupport::allocatedBytes();
        block.appendText(lines);
        return testsupport::allocatedBytes() - before;
    };
    EXPECT_LT(static_cast<double>(heldAfterAppending(true) - heldAfterAppending(false)) / kLines, 1);

    // Asked again, the width is that of the whole text: the line it measured and those it gained.
    const QString widest = QStringLiteral("\na line wider than all the others");
    const QString few = QStringLiteral("\na").repeated(200);
    for (const QString& appended : {QStringLiteral(" and more of the first line"), widest + few, few + widest}) {
        TextBlockLayout grown;
        grown.setFont(textFont());
        grown.setText(QStringLiteral("first"));
        grown.naturalWidth();
        grown.appendText(appended);
        TextBlockLayout whole;
        whole.setFont(textFont());
        whole.setText(QStringLiteral("first") + appended);
        EXPECT_EQ(grown.naturalWidth(), whole.naturalWidth()) << appended.left(40).toStdString();
    }
}

// What is not laid out yet stands where an estimate from its length puts it, made when asked: a
// piece of layout costs what it lays out, not a place for every paragraph left at every width
// asked for. Before, 8,388,608 short lines took 195 MB and 100 to 160 ms for each piece.
TEST(TextBlockLayout, APieceOfLayoutCostsWhatItLaysOutHoweverMuchIsLeft) {
    constexpr int kLines = 8 * 1024 * 1024;
    TextBlockLayout block;
    block.setFont(textFont());
    block.setText(QStringLiteral("a\n").repeated(kLines));
    const long long before = testsupport::residentBytes();
    for (qreal width : {380.0, 396.0, 420.0}) block.height(width);
    for (int piece = 0; piece < 3; ++piece) block.layOutFurther();
    ASSERT_TRUE(block.isLayingOut());
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(testsupport::residentBytes() - before, 64 * 1024 * 1024);
    }

    // The estimate is near what the layout finds, and points below the laid-out part find the text
    // in order down to its end.
    const qreal lineHeight = std::ceil(QFontMetricsF(textFont()).height());
    const qreal estimated = block.height(420);
    EXPECT_NEAR(estimated, lineHeight * (kLines + 1), lineHeight * kLines * 0.1);
    int previous = 0;
    for (qreal y = estimated / 2; y < estimated; y += estimated / 64) {
        const int position = block.positionAt(QPointF(1, y), 420);
        ASSERT_GE(position, previous) << y;
        previous = position;
    }
    EXPECT_EQ(block.positionAt(QPointF(1, estimated), 420), 2 * kLines);
}

/// `count` lines of "line N with *stress* here", the stressed word in italics.
std::pair<QString, QList<QTextLayout::FormatRange>> stressedLines(int count) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("line %1 with ").arg(i);
        QTextLayout::FormatRange italic;
        italic.start = static_cast<int>(text.size());
        italic.length = 6;
        italic.format.setFontItalic(true);
        formats.append(italic);
        text += QStringLiteral("stress here\n");
    }
    return {text, formats};
}

// A streamed paragraph of styled lines gains text and format ranges at its end: what it had stays
// laid out, so each snapshot costs its new lines and not the whole paragraph again.
TEST(TextBlockLayout, AParagraphGainingStyledLinesLaysOutOnlyItsNewEnd) {
    TextBlockLayout block;
    block.setFont(textFont());
    const auto [text, formats] = stressedLines(16'000);
    block.setText(text, formats);
    block.height(380);
    while (block.isLayingOut()) block.layOutFurther();
    const qreal before = block.height(380);

    const auto [longer, moreFormats] = stressedLines(16'001);
    block.setText(longer, moreFormats);
    const qreal after = block.height(380);
    EXPECT_FALSE(block.isLayingOut());
    EXPECT_GT(after, before);
    EXPECT_EQ(block.formats().size(), moreFormats.size());
}

// A line separator breaks a line as a line feed does, and a text of such lines is laid out like one
// of line feeds: the same lines, in about the same time. Before, 1,048,576 lines ending in a line
// separator were one paragraph, shaped a few lines at a time: 3.5 to 4.1 s against 0.08 to 0.17 s.
TEST(TextBlockLayout, LinesEndingInALineSeparatorAreLaidOutLikeLinesEndingInALineFeed) {
    constexpr int kLines = 1'048'576;
    constexpr qreal kWidth = 380;
    const auto layOutWhole = [](TextBlockLayout& block, QChar lineEnd) {
        block.setFont(textFont());
        QElapsedTimer clock;
        clock.start();
        block.setText((QStringLiteral("x") + lineEnd).repeated(kLines));
        block.height(kWidth);
        while (block.isLayingOut()) block.layOutFurther();
        return clock.elapsed();
    };
    TextBlockLayout feeds;
    const qint64 feedsTime = layOutWhole(feeds, QLatin1Char('\n'));
    TextBlockLayout separators;
    const qint64 separatorsTime = layOutWhole(separators, QChar(QChar::LineSeparator));

    ASSERT_EQ(separators.height(kWidth), feeds.height(kWidth));
    const qreal lineHeight = feeds.height(kWidth) / (kLines + 1);
    for (const int line : {0, 1, 2, kLines / 2, kLines - 1}) {
        const QPointF point(kWidth, (line + 0.5) * lineHeight);
        EXPECT_EQ(separators.positionAt(point, kWidth), feeds.positionAt(point, kWidth)) << line;
    }
    for (const int at : {0, 1, kLines, kLines + 1}) {
        EXPECT_EQ(separators.wordAt(at), feeds.wordAt(at)) << at;
    }
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(separatorsTime, 4 * feedsTime + 100) << "line feeds: " << feedsTime << " ms";
    }
}

TEST(TextBlockLayout, TextsSharingTheirFontsMeasuresLayOutAsWithTheFontAlone) {
    const auto shared = std::make_shared<const FontMeasures>(textFont());
    QTextLayout::FormatRange bold;
    bold.start = 2;
    bold.length = 5;
    bold.format.setFontWeight(QFont::Bold);
    const struct {
        QString text;
        QList<QTextLayout::FormatRange> formats;
    } cases[] = {
        {QStringLiteral("A short line of ASCII."), {}},
        {QString(), {}},
        {QStringLiteral("\n\nafter two empty lines"), {}},
        {QStringLiteral("Ünïcödé and 中文 on a line of its own"), {}},
        {QStringLiteral("A line with a bold word in it"), {bold}},
        {mixedProse(6000), {}},
        {QStringLiteral("tab\tstops\tcount"), {}},
    };
    for (const auto& [text, formats] : cases) {
        TextBlockLayout alone;
        alone.setFont(textFont());
        alone.setText(text, formats);
        TextBlockLayout sharing;
        sharing.setFont(shared);
        sharing.setText(text, formats);
        EXPECT_EQ(sharing.font(), textFont());
        for (const qreal width : {60.0, 240.0, 420.0}) {
            EXPECT_EQ(sharing.height(width), alone.height(width)) << text.left(40).toStdString() << " at " << width;
        }
        EXPECT_EQ(sharing.naturalWidth(), alone.naturalWidth()) << text.left(40).toStdString();
    }
}

// A line laid out at one width is the same line at any width it fits in: asked there, its height and
// baseline are those of a fresh layout, and nothing is shaped anew. Before, each width shaped the
// text again, for its height and once more for its baseline.
TEST(TextBlockLayout, ALineIsNotShapedAgainAtAnotherWidthItFitsIn) {
    QTextLayout::FormatRange large;
    large.start = 6;
    large.length = 5;
    large.format.setFontPointSize(20);
    const struct {
        QString text;
        QList<QTextLayout::FormatRange> formats;
    } cases[] = {
        {QStringLiteral("Check the setting and restart the service"), {}},
        {QStringLiteral("Check the large word, whose line is taller"), {large}},
        {QStringLiteral("שלום עולם, a line from right to left"), {}},
    };
    // Measured once for all texts in the font, as a view's texts share them.
    const auto measures = std::make_shared<const FontMeasures>(textFont());
    measures->widestPrintableAscii();
    for (const auto& [text, formats] : cases) {
        const auto made = [&](const QString& content) {
            auto block = std::make_unique<TextBlockLayout>();
            block->setFont(measures);
            block->setText(content, formats);
            return block;
        };
        const std::unique_ptr<TextBlockLayout> block = made(text);
        block->height(400);
        const qreal natural = block->naturalWidth();
        // Wider, narrower with room to spare, barely wide enough, and too narrow for one line.
        for (const qreal width : {420.0, natural + 40, natural + 1, natural / 2}) {
            const std::string where = text.left(12).toStdString() + " at " + std::to_string(width);
            const int64_t before = testsupport::allocationCount();
            const qreal height = block->height(width);
            const qreal baseline = block->firstBaseline(width);
            const int64_t allocated = testsupport::allocationCount() - before;
            const std::unique_ptr<TextBlockLayout> fresh = made(text);
            EXPECT_EQ(height, fresh->height(width)) << where;
            EXPECT_EQ(baseline, fresh->firstBaseline(width)) << where;
            if (width >= natural + 40) {
                // Keeping where its paragraph stands at the width takes a few; shaping it, a dozen or more.
                EXPECT_LE(allocated, 4) << where;
            }
        }
        // A text that grows is laid out anew: past the width, it takes two lines there.
        const QString longer = text + QStringLiteral(" and a few more words");
        block->setText(longer, formats);
        EXPECT_EQ(block->height(natural + 40), made(longer)->height(natural + 40)) << text.left(12).toStdString();
    }
}

TEST(TextBlockLayout, ControlCharactersAreLaidOut) {
    TextBlockLayout nul;
    nul.setFont(textFont());
    nul.setText(QString(100000, QChar(0)));
    EXPECT_GT(nul.height(300), 0);
    EXPECT_GE(nul.positionAt(QPointF(10, 5), 300), 0);
}

}  // namespace
}  // namespace ui
