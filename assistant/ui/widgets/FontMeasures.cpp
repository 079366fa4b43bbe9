#include "assistant/ui/widgets/FontMeasures.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace ui {

FontMeasures::FontMeasures(const QFont& font) : font_(font) {
    const QFontMetricsF metrics(font_);
    // The advance of a character of running text: a font's own average may count letters that text
    // rarely holds, or the glyphs of another script, and estimates of long texts multiply it.
    const QString sample = QStringLiteral("The quick brown fox jumps over the lazy dog, 1234567890 times: "
                                          "it goes on *and* on (with `code`), as answers do.");
    averageCharWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(sample) / static_cast<qreal>(sample.size()));
    lineHeight_ = metrics.height();
}

const FontMeasures::PrintableAscii& FontMeasures::printableAscii() const {
    if (!printableAscii_) {
        // One layout of every printable ASCII character gives the height a line of them takes.
        QString printable;
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            printable += QChar(c);
        }
        const QFontMetricsF metrics(font_);
        qreal widest = 0;
        for (QChar c : printable) {
            widest = std::max(widest, metrics.horizontalAdvance(c));
        }
        QTextLayout layout(printable, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e7);
        layout.endLayout();
        printableAscii_ = PrintableAscii{widest, line.height()};
    }
    return *printableAscii_;
}

}  // namespace ui
