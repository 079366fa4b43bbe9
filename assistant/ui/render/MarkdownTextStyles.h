// Fonts and colours of an answer's text on the assistant's dark surfaces. Fixed values: the panel
// is dark whatever the system theme, so nothing here follows the system palette.
#pragma once

#include "assistant/render/MarkdownElement.h"

#include <QColor>
#include <QFont>

namespace ui {

/// The font of a named text style; monospaced styles take the code font, monospaced digits the
/// fixed-pitch font.
QFont fontOf(const assistant::TextFont& textFont);

QColor colorOf(const assistant::ElementColor& color);

/// The dimmed (secondary) level of a text colour: the same colour at 60% of its opacity.
QColor secondary(const QColor& color);

/// Text that sets no colour of its own, outside block quotes.
QColor defaultTextColor();
/// Links inside text.
QColor linkColor();

}  // namespace ui
