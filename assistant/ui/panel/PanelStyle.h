// Text styles and colours of the floating panels. The panels are dark whatever the system theme,
// so nothing here follows the system palette; the colours the generic controls share with them come
// from the widgets' palette.
#pragma once

#include "assistant/ui/widgets/Palette.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class QScrollArea;

namespace ui::panel {

/// Body text of rows and fields.
QFont calloutFont();
/// Buttons and small labels.
inline QFont captionFont() { return smallLabelFont(); }
/// The smallest labels: model names and digit hints.
QFont caption2Font();
/// caption2 in the fixed-pitch font.
QFont caption2MonospacedFont();

/// Text without a colour of its own.
inline QColor primaryText() { return rgba(255, 255, 255, 0.85); }
/// Dimmed text: reasoning, the progress caption.
using ui::secondaryText;
/// The faintest text: digit hints.
inline QColor tertiaryText() { return rgba(255, 255, 255, 0.25); }
/// Error messages.
inline QColor red() { return rgba(255, 69, 58); }
/// The reasoning's labels; its box is tinted with it.
inline QColor orange() { return rgba(255, 159, 10); }

/// Labels of the capsule buttons and the model chip.
using ui::mutedLabel;
/// The model name of the answer header and the unpinned pin.
inline QColor dimLabel() { return rgba(99, 99, 102); }
/// The pinned pin and the send button's fill.
inline QColor accentBlue() { return rgba(100, 210, 255); }
/// The text the user types into the instruction field.
inline QColor fieldText() { return rgba(232, 232, 236); }

/// Fill of capsule buttons and the instruction field.
using ui::capsuleFill;
/// The hairline round capsules and round the whole panel.
using ui::hairline;
using ui::kHairlineWidth;

/// Menus opened from a panel (the model chip's): the panel's dark surface and light text, whatever
/// the system theme, with a blue selection under white text.
QPalette menuPalette();

/// Makes a scroll area see-through (frame, viewport and content) with a thin, light scroll bar;
/// call after its widget is set.
void makeTransparent(QScrollArea& scrollArea);

}  // namespace ui::panel
