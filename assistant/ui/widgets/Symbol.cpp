#include "assistant/ui/widgets/Symbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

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
        case Symbol::trash:
            stroke.setWidthF(0.08);
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            // The lid with its handle, the bin narrowing to its foot, two ribs.
            painter.drawLine(QPointF(0.14, 0.24), QPointF(0.86, 0.24));
            painter.drawPolyline(
                QPolygonF({QPointF(0.38, 0.24), QPointF(0.40, 0.10), QPointF(0.60, 0.10), QPointF(0.62, 0.24)}));
            painter.drawPolygon(
                QPolygonF({QPointF(0.22, 0.24), QPointF(0.28, 0.90), QPointF(0.72, 0.90), QPointF(0.78, 0.24)}));
            painter.drawLine(QPointF(0.42, 0.40), QPointF(0.43, 0.74));
            painter.drawLine(QPointF(0.58, 0.40), QPointF(0.57, 0.74));
            break;
        case Symbol::pencil:
            stroke.setWidthF(0.08);
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            // A slanted body from the top right to its point at the bottom left.
            painter.drawPolygon(QPolygonF({QPointF(0.70, 0.10), QPointF(0.90, 0.30), QPointF(0.34, 0.86),
                                           QPointF(0.10, 0.90), QPointF(0.14, 0.66)}));
            painter.drawLine(QPointF(0.60, 0.20), QPointF(0.80, 0.40));
            break;
    }
    painter.restore();
}

QIcon symbolIcon(Symbol symbol, const QColor& color, int side) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(side * scale, side * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintSymbol(painter, symbol, QRectF(0, 0, side * scale, side * scale), color);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace ui
