/*
 * A timer turns the arc by 30° every 50 ms, a full turn every 600 ms, and repaints. showEvent and
 * hideEvent start and stop the timer, so a hidden spinner costs no timer. Each frame draws a faint
 * full ring, then a 100° arc at the current angle.
 */
#include "assistant/ui/widgets/ProgressSpinner.h"

#include "assistant/ui/widgets/Palette.h"

#include <QPainter>

namespace ui {

namespace {

constexpr int kFrameMSecs = 50;
constexpr int kDegreesPerFrame = 30;

}  // namespace

ProgressSpinner::ProgressSpinner(ControlSize size, QWidget* parent)
    : QWidget(parent), side_(size == ControlSize::small ? 16 : 10), color_(secondaryText()) {
    setFixedSize(side_, side_);
    timer_.setInterval(kFrameMSecs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + kDegreesPerFrame) % 360;
        update();
    });
}

void ProgressSpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize ProgressSpinner::sizeHint() const { return {side_, side_}; }

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is an eighth of the side, 2 pixels for 16, and the circle is inset by a whole pen
    // width, which leaves room for the round caps as well.
    const double penWidth = side_ / 8.0;
    const QRectF arcBox = QRectF(rect()).adjusted(penWidth, penWidth, -penWidth, -penWidth);
    QColor track = color_;
    // The track ring is drawn at a quarter of the colour's own alpha.
    track.setAlphaF(track.alphaF() * 0.25f);
    painter.setPen(QPen(track, penWidth));
    painter.drawEllipse(arcBox);
    QPen arc(color_, penWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt arc angles are in sixteenths of a degree and run counter-clockwise, so a growing angle_
    // moves the arc's start clockwise.
    painter.drawArc(arcBox, -angle_ * 16, 100 * 16);
}

void ProgressSpinner::showEvent(QShowEvent*) { timer_.start(); }

void ProgressSpinner::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace ui
