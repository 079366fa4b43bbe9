/*
 * Paints a capsule-shaped button and sizes it from its content. Setters that change the content or
 * the font call updateGeometry so that layouts ask sizeHint again, while those that change only
 * colours or the outline just repaint. sizeHint and paintEvent both go through contentWidth, so
 * the symbol and the title sit centred in the width the hint reserved, with the padding split
 * equally on each side.
 */
#include "assistant/ui/widgets/CapsuleButton.h"

#include "assistant/ui/widgets/Palette.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ui {

namespace {

// The gap between symbol and title, counted only when both are shown.
constexpr int kSymbolTitleSpacing = 4;

}  // namespace

void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& fill, bool outlined) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side: a 60×28 rect gets a radius of 14, so both ends are half circles
    // whatever the width.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    if (outlined) {
        // The pen is centred on its path, so the edge is inset by half the width (0.25 for 0.5) to
        // keep the whole stroke inside rect rather than half of it clipped at the widget's edge.
        const double inset = kHairlineWidth / 2;
        const QRectF edge = rect.adjusted(inset, inset, -inset, -inset);
        painter.setPen(QPen(hairline(), kHairlineWidth));
        painter.setBrush(Qt::NoBrush);
        // The radius is taken again from the smaller edge rectangle, so the outline stays a true
        // capsule inside the fill.
        const double edgeRadius = std::min(edge.width(), edge.height()) / 2;
        painter.drawRoundedRect(edge, edgeRadius, edgeRadius);
    }
    // Undoes the render hint, pen and brush set here, leaving the caller's painter as it was.
    painter.restore();
}

CapsuleButton::CapsuleButton(QWidget* parent)
    : QAbstractButton(parent), foreground_(mutedLabel()), fill_(capsuleFill()), labelFont_(smallLabelFont()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleButton::setSymbol(std::optional<Symbol> symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

void CapsuleButton::setTitle(const QString& title) {
    setText(title);
    updateGeometry();
}

void CapsuleButton::setForeground(const QColor& color) {
    foreground_ = color;
    update();
}

void CapsuleButton::setFill(const QColor& color) {
    fill_ = color;
    update();
}

void CapsuleButton::setOutlined(bool outlined) {
    outlined_ = outlined;
    update();
}

void CapsuleButton::setHorizontalPadding(int padding) {
    horizontalPadding_ = padding;
    updateGeometry();
}

void CapsuleButton::setFixedCapsuleHeight(int height) {
    capsuleHeight_ = height;
    updateGeometry();
}

void CapsuleButton::setLabelFont(const QFont& font) {
    labelFont_ = font;
    updateGeometry();
    update();
}

// Two pixels less than a line of the label font: a 16-pixel line gives a 14-pixel symbol square.
int CapsuleButton::symbolSide() const { return QFontMetrics(labelFont_).height() - 2; }

// The symbol's side, the spacing only when a title follows it, then the title's advance: 14 + 4 +
// 40 = 58 for a symbol and a 40-pixel title.
int CapsuleButton::contentWidth() const {
    int width = symbol_ ? symbolSide() : 0;
    if (!text().isEmpty()) {
        if (symbol_) width += kSymbolTitleSpacing;
        width += QFontMetrics(labelFont_).horizontalAdvance(text());
    }
    return width;
}

QSize CapsuleButton::sizeHint() const {
    // A capsuleHeight_ of 0 or less falls back to the font's line height plus 8. The width adds
    // the padding on both sides: 58 + 2 × 12 = 82 with the defaults.
    const int height = capsuleHeight_ > 0 ? capsuleHeight_ : QFontMetrics(labelFont_).height() + 8;
    return {contentWidth() + 2 * horizontalPadding_, height};
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCapsule(painter, QRectF(rect()), fill_, outlined_);

    // The content is centred in the actual width, so a button stretched past its hint keeps the
    // symbol and the title in the middle.
    double x = (width() - contentWidth()) / 2.0;
    if (symbol_) {
        const int side = symbolSide();
        paintSymbol(painter, *symbol_, QRectF(x, (height() - side) / 2.0, side, side), foreground_);
        x += side + kSymbolTitleSpacing;
    }
    if (!text().isEmpty()) {
        painter.setFont(labelFont_);
        painter.setPen(foreground_);
        // The title's box runs from x to the right edge; the left alignment places it directly
        // after the symbol and its spacing.
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

}  // namespace ui
