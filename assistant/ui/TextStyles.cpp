/*
 * Builds the fonts and colours the header names. The settings window's fonts and label colours are
 * read from the application's font and palette on every call, so each call follows the current
 * values. The answer's fonts come from a style's pixel size, and its colours are fixed values
 * built with rgba. Nothing is cached: each function returns a new value.
 */
#include "assistant/ui/TextStyles.h"

#include "assistant/ui/Palette.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace ui {

namespace {

// Sizes relative to the body text: 10, 13 and 22 points over a body of 13.
QFont scaled(double factor) {
    QFont font = QApplication::font();
    // Multiplies the application's point size, so a 13 pt application font with the caption factor
    // 10/13 gives 10 pt, and 22/13 gives 22 pt for titles.
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

QColor labelColour(double opacity) {
    QColor colour = QApplication::palette().color(QPalette::WindowText);
    // The window-text colour keeps its hue and only its alpha changes, so 0.5 gives the secondary
    // colour at half strength over whatever lies behind it.
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

/// Pixel sizes of the named styles.
int pixelSize(assistant::TextStyle style) {
    switch (style) {
        case assistant::TextStyle::title2: return 18;
        case assistant::TextStyle::title3: return 16;
        case assistant::TextStyle::headline: return 14;
        case assistant::TextStyle::subheadline: return 12;
        case assistant::TextStyle::callout: return 13;
        case assistant::TextStyle::caption: return 11;
        case assistant::TextStyle::caption2: return 11;
    }
    // Reached only for a style outside the listed cases, which then takes 13 px, the callout size.
    return 13;
}

}  // namespace

QFont bodyFont() { return QApplication::font(); }

QFont captionFont() { return scaled(10.0 / 13.0); }

QFont headlineFont() {
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

QFont titleFont() { return scaled(22.0 / 13.0); }

QColor secondaryColour() { return labelColour(0.5); }

QColor tertiaryColour() { return labelColour(0.26); }

QColor redColour() { return rgba(255, 59, 48); }

QColor yellowColour() { return rgba(255, 204, 0); }

QColor orangeColour() { return rgba(255, 149, 0); }

QColor greenColour() { return rgba(52, 199, 89); }

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    // All three roles are set so that labels, buttons and text-entry widgets all take the colour.
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QFont fontOf(const assistant::TextFont& textFont) {
    // A default QFont gives the application's default family; setPixelSize then replaces its size,
    // so the style's size is in pixels whatever point size the application uses.
    QFont result = textFont.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    result.setPixelSize(pixelSize(textFont.style));
    if (textFont.bold) {
        // An explicit bold wins, so a bold headline is Bold rather than DemiBold.
        result.setWeight(QFont::Bold);
    } else if (textFont.style == assistant::TextStyle::headline) {
        result.setWeight(QFont::DemiBold);
    }
    // Digits of the usual interface fonts already share one width, so monospacedDigits needs no
    // change of font.
    return result;
}

QColor colorOf(const assistant::ElementColor& color) {
    return rgba(color.red, color.green, color.blue, color.opacity);
}

QColor secondary(const QColor& color) {
    QColor dimmed = color;
    // Multiplies rather than replaces the alpha: a colour at 0.85 opacity becomes 0.51.
    dimmed.setAlphaF(color.alphaF() * 0.6f);
    return dimmed;
}

QColor defaultTextColor() {
    return rgba(255, 255, 255, 0.85);
}

QColor linkColor() {
    return rgba(64, 156, 255);
}

QColor selectionColor() {
    return rgba(64, 156, 255, 0.35);
}

}  // namespace ui
