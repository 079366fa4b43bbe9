/*
 * Paints a rounded rectangle in its material's tint over the whole widget, repainting when the
 * material or the radius changes.
 */
#include "assistant/ui/panel/VisualEffectBackground.h"

#include "assistant/ui/widgets/Palette.h"

#include <QPainter>

namespace ui {

VisualEffectBackground::VisualEffectBackground(Material material, QWidget* parent)
    : QWidget(parent), material_(material) {
    // The backdrop never takes mouse events; they reach what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VisualEffectBackground::setMaterial(Material material) {
    material_ = material;
    update();
}

void VisualEffectBackground::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

QColor VisualEffectBackground::tint(Material material) {
    switch (material) {
        case Material::hudWindow: return rgba(22, 22, 24, 0.86);
    }
    // A material without a case yields an invalid QColor.
    return {};
}

void VisualEffectBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint(material_));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
}

}  // namespace ui
