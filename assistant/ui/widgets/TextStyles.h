// The named text styles and label colours of the assistant's views, derived from the application's
// font and palette.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace ui {

QFont bodyFont();
/// Smaller text for notes under and beside controls.
QFont captionFont();
/// Bold body text for sheet headers.
QFont headlineFont();
/// Large text.
QFont titleFont();

/// Text colour for less important labels, and for the least important ones.
QColor secondaryColour();
QColor tertiaryColour();
QColor redColour();
QColor yellowColour();
QColor orangeColour();
QColor greenColour();

/// Sets the widget's text colour (window and button text).
void setTextColour(QWidget* widget, const QColor& colour);

}  // namespace ui
