/*
 * Checks that the tray's bolt icon stands out on light and dark trays: each size is drawn over a
 * square of the tray's colour, and the largest lightness difference from that colour must pass a
 * threshold.
 */
#include "assistant/app/StatusIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace app {
namespace {

/// How far the icon drawn on `background` stands out from it: the largest lightness difference.
int contrastOn(const QIcon& icon, int side, const QColor& background) {
    QImage image(side, side, QImage::Format_ARGB32);
    // Filled first, so the icon's clear pixels keep the tray colour and add no difference.
    image.fill(background);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, icon.pixmap(side));
    painter.end();
    int largest = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            largest = std::max(largest, std::abs(image.pixelColor(x, y).lightness() - background.lightness()));
        }
    }
    return largest;
}

TEST(StatusIcon, BoltReadsOnLightAndDarkTrays) {
    const QIcon bolt = boltIcon();
    for (const int side : {16, 22, 24, 32}) {
        for (const QColor& tray : {QColor(Qt::white), QColor(235, 235, 235), QColor(40, 40, 40), QColor(Qt::black)}) {
            // Lightness runs 0 to 255, so above 120 on white needs a dark pixel and on black a
            // light one.
            EXPECT_GT(contrastOn(bolt, side, tray), 120) << side << " on " << tray.name().toStdString();
        }
    }
}

}  // namespace
}  // namespace app
