// The small symbols of the panels, drawn as vector shapes in a square.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace ui {

enum class Symbol {
    pin,           ///< "pin": an outlined pushpin
    pinFill,       ///< "pin.fill": a filled pushpin
    chevronLeft,   ///< "chevron.left"
    chevronRight,  ///< a folded disclosure
    chevronDown,   ///< an unfolded disclosure
    docOnDoc,      ///< "doc.on.doc": two sheets, one over the other
    checkmark,     ///< "checkmark"
    trash,         ///< "trash": a bin with its lid
    pencil,        ///< "pencil"
};

/// Draws the symbol centred in `box` (it takes the box's smaller side) in `color`.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color);

/// The symbol as an icon of `side` points in `color`, sharp on high-density screens too.
QIcon symbolIcon(Symbol symbol, const QColor& color, int side = 16);

}  // namespace ui
