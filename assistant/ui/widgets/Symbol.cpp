#include "assistant/ui/widgets/Symbol.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ui {

namespace {

// The pushpin in a unit square: a head, a wider collar under it, and the needle.
QPainterPath pinOutline() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0.30, 0.05, 0.40, 0.36), 0.08, 0.08);
    path.addRoundedRect(QRectF(0.18, 0.41, 0.64, 0.14), 0.06, 0.06);
    return path;
}

}  // namespace

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color) {
    const double side = std::min(box.width(), box.height());
    if (side <= 0) return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side, side);

    QPen stroke(color, 0.11);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);

    switch (symbol) {
    case Symbol::pin:
    case Symbol::pinFill: {
        stroke.setWidthF(0.09);
        painter.setPen(stroke);
        painter.setBrush(symbol == Symbol::pinFill ? QBrush(color) : Qt::NoBrush);
        painter.drawPath(pinOutline());
        painter.drawLine(QPointF(0.5, 0.55), QPointF(0.5, 0.95));
        break;
    }
    case Symbol::chevronLeft:
        painter.setPen(stroke);
        painter.drawPolyline(QPolygonF({QPointF(0.62, 0.15), QPointF(0.32, 0.5), QPointF(0.62, 0.85)}));
        break;
    case Symbol::chevronRight:
        painter.setPen(stroke);
        painter.drawPolyline(QPolygonF({QPointF(0.38, 0.15), QPointF(0.68, 0.5), QPointF(0.38, 0.85)}));
        break;
    case Symbol::chevronDown:
        painter.setPen(stroke);
        painter.drawPolyline(QPolygonF({QPointF(0.15, 0.35), QPointF(0.5, 0.68), QPointF(0.85, 0.35)}));
        break;
    case Symbol::docOnDoc:
        stroke.setWidthF(0.08);
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.12, 0.08, 0.52, 0.64), 0.08, 0.08);
        painter.drawRoundedRect(QRectF(0.36, 0.28, 0.52, 0.64), 0.08, 0.08);
        break;
    case Symbol::checkmark:
        painter.setPen(stroke);
        painter.drawPolyline(QPolygonF({QPointF(0.12, 0.52), QPointF(0.4, 0.8), QPointF(0.88, 0.2)}));
        break;
    }
    painter.restore();
}

}  // namespace ui
