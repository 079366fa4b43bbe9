// What laying out text needs to know of a font, measured once for all the texts set in it: the
// font's average character width and line height, and, when first asked, the widest printable ASCII
// character and the height of a line of them, which take a layout of their own.
#pragma once

#include <QFont>

#include <optional>

namespace ui {

class FontMeasures {
public:
    explicit FontMeasures(const QFont& font);

    const QFont& font() const { return font_; }
    /// The average advance of a character of running text (at least 1).
    qreal averageCharWidth() const { return averageCharWidth_; }
    qreal lineHeight() const { return lineHeight_; }
    /// The advance of the widest printable ASCII character.
    qreal widestPrintableAscii() const { return printableAscii().widest; }
    /// The height of a laid-out line of printable ASCII characters.
    qreal printableAsciiLineHeight() const { return printableAscii().lineHeight; }

private:
    struct PrintableAscii {
        qreal widest = 0;
        qreal lineHeight = 0;
    };
    const PrintableAscii& printableAscii() const;

    QFont font_;
    qreal averageCharWidth_ = 1;
    qreal lineHeight_ = 0;
    mutable std::optional<PrintableAscii> printableAscii_;
};

}  // namespace ui
