/*
 * Checks that the background renders a dark, partly transparent fill clipped to its rounded
 * corners, and that it lets mouse events pass through.
 */
#include "assistant/ui/panel/VisualEffectBackground.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ui {
namespace {

QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Rendering with only DrawChildren leaves out the window background fill, so alpha comes from
    // the widget's own painting over the transparent image.
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(VisualEffectBackground, PaintsATranslucentDarkMaterialInsideRoundedCorners) {
    VisualEffectBackground background;
    EXPECT_EQ(background.material(), VisualEffectBackground::Material::hudWindow);
    EXPECT_TRUE(background.testAttribute(Qt::WA_TransparentForMouseEvents));
    background.resize(200, 100);
    background.setCornerRadius(16);
    const QImage image = rendered(background);

    const QColor centre = image.pixelColor(100, 50);
    EXPECT_GT(centre.alpha(), 128);  // mostly opaque...
    EXPECT_LT(centre.alpha(), 255);  // ...but what lies behind shows through
    EXPECT_LT(centre.lightness(), 40);
    // Outside the rounded corner nothing is painted.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(199, 99).alpha(), 0);
}

}  // namespace
}  // namespace ui
