// Text styles and colours of the assistant's views.
//
// The settings window's named styles and label colours derive from the application's font and
// palette. The answer's text sits on the panels' dark surfaces and takes fixed values: the panel is
// dark whatever the system theme, so those follow no system palette.
#pragma once

#include "assistant/MarkdownElement.h"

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

/// The font of a named text style; monospaced styles take the system's fixed-pitch family.
QFont fontOf(const assistant::TextFont& textFont);

QColor colorOf(const assistant::ElementColor& color);

/// The dimmed (secondary) level of a text colour: the same colour at 60% of its opacity.
QColor secondary(const QColor& color);

/// Text that sets no colour of its own, outside block quotes.
QColor defaultTextColor();
/// Links inside text.
QColor linkColor();
/// The background of selected text.
QColor selectionColor();

}  // namespace ui
