#include "assistant/app/StatusIcon.h"

#include "platform/x11/X11WindowHints.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

namespace app {

namespace {

QPixmap boltPixmap(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side, side);
    // The bolt in a unit square: down from the top right to the middle, a step right, down to the
    // bottom left point, and back up through a step left.
    QPainterPath bolt;
    bolt.moveTo(0.62, 0.04);
    bolt.lineTo(0.20, 0.56);
    bolt.lineTo(0.47, 0.56);
    bolt.lineTo(0.38, 0.96);
    bolt.lineTo(0.80, 0.42);
    bolt.lineTo(0.53, 0.42);
    bolt.closeSubpath();
    // A light bolt with a dark rim: legible on light trays and on dark ones.
    painter.setPen(QPen(QColor(28, 28, 30), 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(240, 240, 240));
    painter.drawPath(bolt);
    return pixmap;
}

}  // namespace

QIcon boltIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) icon.addPixmap(boltPixmap(side));
    return icon;
}

namespace {

void nameTrayIconWidgets(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("QSystemTrayIconSys")) window->setAccessibleName(name);
    }
}

}  // namespace

void nameTrayIcon(QObject* context, const QString& name) {
    nameTrayIconWidgets(name);
    // A tray that comes after the icon was shown gets a new icon widget from Qt.
    platform::x11::watchSystemTray(context, [name] { nameTrayIconWidgets(name); });
}

}  // namespace app
