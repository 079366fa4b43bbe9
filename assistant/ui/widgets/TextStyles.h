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

/// `font` at `pixelSize` pixels with CJK weights: the fixed sizes of the dark surfaces' text.
QFont atPixelSize(QFont font, int pixelSize);
/// The application's font at 11 pixels: labels of capsule buttons and the small labels beside them.
QFont smallLabelFont();

/// `font` drawing emoji in colour from the system's colour emoji font, at `font`'s size, and all
/// other characters as before. Unchanged when no colour emoji font is installed.
QFont withColourEmoji(QFont font);
/// The installed colour emoji font family ("Noto Color Emoji" and the like), or empty.
QString colourEmojiFamily();

/// `font` drawing Chinese, Japanese and Korean characters from the installed CJK family that has
/// real bold weights, so that they take the font's weight (the usual CJK fallback has only a
/// regular face), and all other characters as before. Unchanged when no such family is installed.
QFont withCjkWeights(QFont font);
/// That family ("Noto Sans CJK SC" and the like), or empty.
QString cjkFamilyWithWeights();

/// A face for Latin text without CJK characters, which sets Western punctuation (curly quotes,
/// dashes, the ellipsis) at Latin widths: the family the application's font resolves to, or else the
/// first installed sans-serif family that has no simplified Chinese. Empty when there is none.
QString latinFamily();

/// The system's fixed-pitch font, with CJK weights: code, digit hints and monospaced digits. It names
/// the installed family the system's fixed font resolves to, since a generic alias such as
/// "monospace" followed by a CJK family would resolve to that proportional CJK family.
QFont fixedPitchFont();
/// That family ("DejaVu Sans Mono" and the like): the first fixed-pitch face of the system's fixed
/// font, of that font asked for a monospace face, or of the installed families.
QString fixedPitchFamily();

/// The font of code: one monospaced face for Latin and CJK alike, in which a CJK character is as
/// wide as two Latin ones and every line has one height, so code columns line up in every script;
/// characters it lacks come from the fixed-pitch font. The fixed-pitch font when no such face is
/// installed.
QFont codeFont();
/// That face ("Noto Sans Mono CJK SC" and the like), or empty.
QString monospacedCjkFamily();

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
