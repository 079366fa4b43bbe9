/*
 * Draws a fixed set of symbols as vector shapes in a unit square, so they stay sharp at any size.
 * paintSymbol maps that square onto the largest square centred in the box and draws the chosen
 * symbol in one colour, stroked, filled or both. Shapes that need boolean path operations (the
 * gear, the discs with marks cut out) are built kPathScale times larger and scaled back to the
 * unit square. symbolPixmap renders a symbol into a transparent pixmap in device pixels, and
 * symbolIcon gathers two scales of it into an icon.
 */
#include "assistant/ui/widgets/Symbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// The pushpin in a unit square: a head, a wider collar under it, and the needle.
QPainterPath pinOutline() {
    // The head spans 0.30 to 0.70 across and 0.05 to 0.41 down, and the wider collar starts where
    // the head ends. The needle is drawn separately in paintSymbol, from the collar's bottom edge
    // at 0.55.
    QPainterPath path;
    path.addRoundedRect(QRectF(0.30, 0.05, 0.40, 0.36), 0.08, 0.08);
    path.addRoundedRect(QRectF(0.18, 0.41, 0.64, 0.14), 0.06, 0.06);
    return path;
}

// Path operations flatten curves at a fixed precision in the path's own units: shapes they combine
// are made this many times larger than the unit square and scaled down after.
constexpr double kPathScale = 100;

QPainterPath toUnitSquare(const QPainterPath& path) {
    return QTransform::fromScale(1 / kPathScale, 1 / kPathScale).map(path);
}

// A disc of the unit square with the strokes of `mark` cut out of it, so that what lies behind
// shows through them.
QPainterPath discWithout(const QPainterPath& mark, double strokeWidth) {
    QPainterPath disc;
    // A radius of 0.42 leaves a margin of 0.08 between the disc and the square's edges.
    disc.addEllipse(QPointF(0.5, 0.5) * kPathScale, 0.42 * kPathScale, 0.42 * kPathScale);
    QPainterPathStroker stroker;
    // The stroke width is scaled along with the mark, so a width of 0.11 becomes 11 in path units.
    stroker.setWidth(strokeWidth * kPathScale);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath scaledMark = QTransform::fromScale(kPathScale, kPathScale).map(mark);
    // Subtracting the stroked outline of the mark leaves holes in the disc; filling the result
    // with a brush lets the background show through the check or the cross.
    return toUnitSquare(disc.subtracted(stroker.createStroke(scaledMark)));
}

// A point at `radius` from the centre of the unit square, `degrees` counter-clockwise from the right.
QPointF onCircle(double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180;
    // y is subtracted because it grows downward on screen: 90° gives (0.5, 0.5 − radius), straight
    // above the centre.
    return {0.5 + radius * std::cos(radians), 0.5 - radius * std::sin(radians)};
}

// A wheel of eight teeth with a hole in its middle.
QPainterPath gearOutline() {
    const QPointF centre = QPointF(0.5, 0.5) * kPathScale;
    QPainterPath wheel;
    // The body's radius is 0.31, and the teeth reach out to 0.44.
    wheel.addEllipse(centre, 0.31 * kPathScale, 0.31 * kPathScale);
    for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath shape;
        // Each tooth runs from 0.44 to 0.24 above the centre, so it reaches 0.07 into the wheel's
        // radius of 0.31 and merges with the body in the union.
        const QRectF toothAbove(-0.075, -0.44, 0.15, 0.2);  // about the centre
        shape.addRoundedRect(QRectF(toothAbove.topLeft() * kPathScale, toothAbove.size() * kPathScale),
                             0.03 * kPathScale, 0.03 * kPathScale);
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        // Eight teeth 45° apart, each rotated about the centre because the translation comes
        // before the rotation.
        turn.rotate(tooth * 45.0);
        wheel = wheel.united(turn.map(shape));
    }
    QPainterPath hole;
    hole.addEllipse(centre, 0.12 * kPathScale, 0.12 * kPathScale);
    // A hole of radius 0.12 is cut out of the body.
    return toUnitSquare(wheel.subtracted(hole));
}

QPolygonF starOutline() {
    QPolygonF star;
    for (int point = 0; point < 10; ++point) {
        // Ten corners 36° apart alternate between the outer radius 0.46 (even corners) and the
        // inner 0.19. Starting at 90° puts the first tip straight up, and the whole star is
        // shifted 0.03 down.
        star << onCircle(point % 2 == 0 ? 0.46 : 0.19, 90.0 + point * 36.0) + QPointF(0, 0.03);
    }
    return star;
}

}  // namespace

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color) {
    const double side = std::min(box.width(), box.height());
    // A box with no area draws nothing, so the scale below never gets a zero or negative factor.
    if (side <= 0) return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The square is centred in the box: a 40×20 box gives a side of 20, offset 10 from its left
    // edge.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    // From here on, coordinates and pen widths are fractions of the side: a pen of 0.11 on a
    // 14-pixel symbol is about 1.5 pixels.
    painter.scale(side, side);

    // The default stroke is 0.11 wide; most cases set their own width before drawing.
    QPen stroke(color, 0.11);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);

    switch (symbol) {
        case Symbol::pin:
        case Symbol::pinFill: {
            stroke.setWidthF(0.09);
            painter.setPen(stroke);
            // pin and pinFill differ only in whether the head and collar are filled.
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
            // Two sheets of the same size, the second offset by 0.24 across and 0.2 down. Neither
            // is filled, so both outlines show where they cross.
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
        case Symbol::plus:
            painter.setPen(stroke);
            painter.drawLine(QPointF(0.5, 0.16), QPointF(0.5, 0.84));
            painter.drawLine(QPointF(0.16, 0.5), QPointF(0.84, 0.5));
            break;
        case Symbol::minusCircle:
            stroke.setWidthF(0.08);
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(0.5, 0.5), 0.4, 0.4);
            painter.drawLine(QPointF(0.31, 0.5), QPointF(0.69, 0.5));
            break;
        case Symbol::arrowClockwise: {
            // The ring runs clockwise from the right to the top, where its arrowhead points on.
            constexpr double radius = 0.33;
            constexpr double start = 20.0;
            constexpr double end = 80.0;
            stroke.setWidthF(0.09);
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            const QRectF ring(0.5 - radius, 0.5 - radius, 2 * radius, 2 * radius);
            QPainterPath arc;
            arc.arcMoveTo(ring, start);
            // The sweep of 80 − 20 − 360 = −300° is negative, so the arc runs clockwise from 20°
            // through the bottom round to 80°. This leaves open the 60° gap on the upper right.
            arc.arcTo(ring, start, end - start - 360.0);
            painter.drawPath(arc);
            const double radians = end * std::numbers::pi / 180;
            const QPointF tip = onCircle(radius, end);
            // The clockwise tangent at 80° in screen coordinates, pointing right and slightly
            // down, and the radial direction outward from the centre.
            const QPointF ahead(std::sin(radians), std::cos(radians));
            const QPointF outward(std::cos(radians), -std::sin(radians));
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // A filled triangle with its tip 0.17 ahead of the arc's end and its base 0.04 behind
            // it, 0.30 wide across the ring.
            painter.drawPolygon(QPolygonF(
                {tip + ahead * 0.17, tip + outward * 0.15 - ahead * 0.04, tip - outward * 0.15 - ahead * 0.04}));
            break;
        }
        case Symbol::checkmarkCircleFill: {
            QPainterPath check;
            check.moveTo(0.30, 0.52);
            check.lineTo(0.44, 0.66);
            check.lineTo(0.70, 0.36);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The check is cut out 0.11 wide, the same width as the default stroke.
            painter.drawPath(discWithout(check, 0.11));
            break;
        }
        case Symbol::xmarkCircleFill: {
            QPainterPath cross;
            cross.moveTo(0.35, 0.35);
            cross.lineTo(0.65, 0.65);
            cross.moveTo(0.65, 0.35);
            cross.lineTo(0.35, 0.65);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(discWithout(cross, 0.11));
            break;
        }
        case Symbol::circle:
            stroke.setWidthF(0.09);
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(0.5, 0.5), 0.41, 0.41);
            break;
        case Symbol::key:
            stroke.setWidthF(0.09);
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            // The bow on the left, the shaft to the right with two teeth hanging from it.
            painter.drawEllipse(QPointF(0.26, 0.5), 0.17, 0.17);
            painter.drawLine(QPointF(0.43, 0.5), QPointF(0.92, 0.5));
            painter.drawLine(QPointF(0.72, 0.5), QPointF(0.72, 0.70));
            painter.drawLine(QPointF(0.87, 0.5), QPointF(0.87, 0.66));
            break;
        case Symbol::gear:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(gearOutline());
            break;
        case Symbol::textBubble:
            stroke.setWidthF(0.08);
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            // A rounded box with its tail at the bottom left, two lines of text in it.
            painter.drawPolyline(QPolygonF({QPointF(0.30, 0.72), QPointF(0.20, 0.90), QPointF(0.46, 0.72)}));
            painter.drawRoundedRect(QRectF(0.08, 0.14, 0.84, 0.58), 0.14, 0.14);
            painter.drawLine(QPointF(0.25, 0.36), QPointF(0.75, 0.36));
            painter.drawLine(QPointF(0.25, 0.52), QPointF(0.60, 0.52));
            break;
        case Symbol::line3Horizontal:
            stroke.setWidthF(0.09);
            painter.setPen(stroke);
            // Three bars at 0.28, 0.5 and 0.72 down, 0.22 apart.
            for (const double y : {0.28, 0.5, 0.72}) painter.drawLine(QPointF(0.14, y), QPointF(0.86, y));
            break;
        case Symbol::starFill:
            // A thin pen with round joins, drawn over the fill, rounds the star's ten corners
            // slightly.
            painter.setPen(QPen(color, 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(color);
            painter.drawPolygon(starOutline());
            break;
    }
    painter.restore();
}

QPixmap symbolPixmap(Symbol symbol, const QColor& color, int side, qreal devicePixelRatio) {
    // The size is rounded up to whole device pixels: a side of 15 at a ratio of 1.25 gives
    // ceil(18.75) = 19.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    // A new QPixmap's contents are uninitialised, so it is cleared to transparent before the
    // symbol is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintSymbol(painter, symbol, QRectF(0, 0, pixels, pixels), color);
    painter.end();
    // Painting has already covered the whole pixmap in device pixels; with the ratio set, it shows
    // at side logical pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(Symbol symbol, const QColor& color, int side) {
    QIcon icon;
    // Pixmaps at 1× and 2× let the icon pick the sharper one on high-density screens.
    for (const int scale : {1, 2}) icon.addPixmap(symbolPixmap(symbol, color, side, scale));
    return icon;
}

}  // namespace ui
