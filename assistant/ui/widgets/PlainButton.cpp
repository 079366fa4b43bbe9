/*
 * Sizes and paints a button as an optional icon followed by its title in color_, with no frame or
 * background. A press shows only as a dimmed drawing.
 */
#include "assistant/ui/widgets/PlainButton.h"

#include <QFontMetrics>
#include <QPainter>

namespace ui {

PlainButton::PlainButton(const QIcon& icon, const QString& title, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setIcon(icon);
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlainButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The icon and the 4-pixel spacing count only when there is an icon. The height is the taller
    // of one text line and the icon.
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + kIconSpacing;
    return QSize(iconWidth + metrics.horizontalAdvance(text()), std::max(metrics.height(), iconSize().height()));
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The drawing at 60% opacity is the button's only sign of being pressed.
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    int x = 0;
    if (!icon().isNull()) {
        const QSize size = iconSize();
        // The icon is centred vertically at the left edge, and the title starts where it ends.
        icon().paint(&painter, QRect(QPoint(0, (height() - size.height()) / 2), size));
        x = size.width() + kIconSpacing;
    }
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace ui
