// Colours shared by the assistant's views.
#pragma once

#include <QColor>

namespace ui {

/// An sRGB colour from 0-255 components and an opacity from 0 to 1.
inline QColor rgba(int red, int green, int blue, double opacity = 1.0) {
    QColor colour(red, green, blue);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

/// The background of selected text.
inline QColor selectionColour() {
    return rgba(64, 156, 255, 0.35);
}

}  // namespace ui
