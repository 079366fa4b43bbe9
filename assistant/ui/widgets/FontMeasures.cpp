#include "assistant/ui/widgets/FontMeasures.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace ui {

FontMeasures::FontMeasures(const QFont& font) : font_(font) {
    const QFontMetricsF metrics(font_);
    averageCharWidth_ = std::max<qreal>(1, metrics.averageCharWidth());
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
