#include "platform/x11/QtUserTime.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QScreen>

namespace platform::x11 {

namespace {

using SetTime = void (*)(QScreen*, quint32);

// Qt's xcb platform hands its time setters out by name, typed as generic functions.
void callSetter(const QByteArray& name, quint32 time) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen) return;
    void* function = reinterpret_cast<void*>(native->nativeResourceFunctionForScreen(name));
    if (function) reinterpret_cast<SetTime>(function)(screen, time);
}

}  // namespace

void advanceQtUserTime(quint32 serverTime) {
    // X times wrap around after 49 days; a time "before" Qt's by more than half the range is later.
    const auto later = [serverTime](quint32 current) { return qint32(serverTime - current) > 0; };
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen) return;
    const auto current = [&](const QByteArray& name) {
        return static_cast<quint32>(reinterpret_cast<quintptr>(native->nativeResourceForScreen(name, screen)));
    };
    if (later(current("apptime"))) callSetter("setapptime", serverTime);
    if (later(current("appusertime"))) callSetter("setappusertime", serverTime);
}

quint32 qtUserTime() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen) return 0;
    return static_cast<quint32>(reinterpret_cast<quintptr>(native->nativeResourceForScreen("appusertime", screen)));
}

}  // namespace platform::x11
