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

// The dark, see-through surfaces (the floating panels and the controls drawn on them) look the same
// whatever the system theme: their colours follow no system palette.

/// Dimmed text on a dark surface; the colour of progress spinners.
inline QColor secondaryText() { return rgba(255, 255, 255, 0.55); }
/// Labels of capsule buttons.
inline QColor mutedLabel() { return rgba(152, 152, 157); }
/// Fill of capsule buttons and fields.
inline QColor capsuleFill() { return rgba(255, 255, 255, 0.08); }
/// The hairline round capsules and round a whole surface.
inline QColor hairline() { return rgba(255, 255, 255, 0.14); }
inline constexpr double kHairlineWidth = 0.5;

/// The background of selected text.
inline QColor selectionColour() { return rgba(64, 156, 255, 0.35); }

}  // namespace ui
