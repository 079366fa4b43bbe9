#include "assistant/ui/widgets/TextStyles.h"

#include "assistant/ui/widgets/Palette.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace ui {

namespace {

// Sizes relative to the body text: 10, 13 and 22 points over a body of 13.
QFont scaled(double factor) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

QColor labelColour(double opacity) {
    QColor colour = QApplication::palette().color(QPalette::WindowText);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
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
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

}  // namespace ui
