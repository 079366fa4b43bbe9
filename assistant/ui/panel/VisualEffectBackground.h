// The translucent backdrop behind a floating panel's content: a dark, partly see-through material
// painted over what lies behind the window (the window must be translucent for that to show). It
// keeps its look while the application is inactive.
#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

class VisualEffectBackground : public QWidget {
    Q_OBJECT

public:
    enum class Material {
        /// The heads-up-display material of the panels: near-black, mostly opaque.
        hudWindow,
    };

    explicit VisualEffectBackground(Material material = Material::hudWindow, QWidget* parent = nullptr);

    Material material() const { return material_; }
    void setMaterial(Material material);

    /// Rounds the corners of the painted area; what lies outside them stays see-through.
    void setCornerRadius(double radius);

    /// The colour a material paints.
    static QColor tint(Material material);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material material_;
    double cornerRadius_ = 0;
};

}  // namespace ui
