#include "assistant/ui/FilledShapeView.h"

#include <QPainter>

namespace ui {

// Paints its fill and then, if set, the overlay over the whole widget rect, both with the same
// rounded corners.
FilledShapeView::FilledShapeView(const QColor& fill, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(fill), cornerRadius_(cornerRadius) {
    // Purely decorative: mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FilledShapeView::setOverlay(const QColor& overlay) {
    overlay_ = overlay;
    update();
}

void FilledShapeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Antialiasing is on only for rounded corners, so square fills keep crisp edges.
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius_ > 0);
    painter.setPen(Qt::NoPen);
    for (const std::optional<QColor>& colour : {std::optional<QColor>(fill_), overlay_}) {
        if (!colour) {
            continue;
        }
        painter.setBrush(*colour);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    }
}

}  // namespace ui
