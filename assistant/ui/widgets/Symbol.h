// The small symbols of the panels and the settings window, drawn as vector shapes in a square, so
// that they look the same whatever icon theme the desktop has, or none.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace ui {

enum class Symbol {
    pin,                  ///< "pin": an outlined pushpin
    pinFill,              ///< "pin.fill": a filled pushpin
    chevronLeft,          ///< "chevron.left"
    chevronRight,         ///< a folded disclosure
    chevronDown,          ///< an unfolded disclosure
    docOnDoc,             ///< "doc.on.doc": two sheets, one over the other
    checkmark,            ///< "checkmark"
    trash,                ///< "trash": a bin with its lid
    pencil,               ///< "pencil"
    plus,                 ///< "plus"
    minusCircle,          ///< "minus.circle": a ring with a bar across
    arrowClockwise,       ///< "arrow.clockwise": a ring open at the top right, its end an arrowhead
    checkmarkCircleFill,  ///< "checkmark.circle.fill": a disc with a check cut out
    xmarkCircleFill,      ///< "xmark.circle.fill": a disc with a cross cut out
    circle,               ///< "circle": a ring
    key,                  ///< "key": a ring with a toothed shaft
    gear,                 ///< "gear": a toothed wheel round a hole
    textBubble,           ///< "text.bubble": a speech bubble with two lines of text
    line3Horizontal,      ///< "line.3.horizontal": three bars, the mark of a drag handle
    starFill,             ///< "star.fill": a filled five-pointed star
};

/// Draws the symbol centred in `box` (it takes the box's smaller side) in `color`.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color);

/// The symbol as an icon of `side` points in `color`, sharp on high-density screens too.
QIcon symbolIcon(Symbol symbol, const QColor& color, int side = 16);

/// The symbol as a pixmap of `side` points in `color` for a screen of `devicePixelRatio`.
QPixmap symbolPixmap(Symbol symbol, const QColor& color, int side, qreal devicePixelRatio);

}  // namespace ui
