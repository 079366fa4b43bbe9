/*
 * Reports Qt's screens, the focused screen and the pointer in global coordinates. Each result goes
 * through a converter built from the primary screen's current geometry, so it reflects the layout
 * at the moment of the call. The constructor ties screen additions, removals, primary changes and
 * each screen's geometry changes to screenParametersChanged.
 */
#include "platform/x11/QtScreenService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace platform {

namespace {

ScreenDescription describe(const QScreen& screen, const GlobalCoordinateConverter& coordinates) {
    return {screen.name(), coordinates.fromQt(QRectF(screen.geometry())),
            coordinates.fromQt(QRectF(screen.availableGeometry()))};
}

}  // namespace

QtScreenService::QtScreenService(QObject* parent) : ScreenService(parent) {
    auto* application = qGuiApp;
    // A new screen is watched before listeners hear of it, so a geometry change that follows their
    // reaction is still reported.
    connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        emit screenParametersChanged();
    });
    connect(application, &QGuiApplication::screenRemoved, this, &ScreenService::screenParametersChanged);
    connect(application, &QGuiApplication::primaryScreenChanged, this, &ScreenService::screenParametersChanged);
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
}

void QtScreenService::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &ScreenService::screenParametersChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenService::screenParametersChanged);
}

QList<ScreenDescription> QtScreenService::screens() const {
    const GlobalCoordinateConverter converter = coordinates();
    QList<ScreenDescription> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen comes first, and the rest follow in Qt's order with the primary skipped.
    if (primary) result.append(describe(*primary, converter));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) result.append(describe(*screen, converter));
    }
    return result;
}

std::optional<ScreenDescription> QtScreenService::mainScreen() const {
    const QScreen* screen = nullptr;
    // The focused window's screen comes first. Without focus the primary screen is used, and with
    // no screens at all the result is empty.
    if (const QWindow* focus = QGuiApplication::focusWindow()) screen = focus->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return describe(*screen, coordinates());
}

GlobalPoint QtScreenService::pointerLocation() const { return coordinates().fromQt(QPointF(QCursor::pos())); }

GlobalCoordinateConverter QtScreenService::coordinates() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // With no primary screen the converter gets an empty rectangle.
    return GlobalCoordinateConverter(primary ? QRectF(primary->geometry()) : QRectF());
}

}  // namespace platform
