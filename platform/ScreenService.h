// The screens of the display, the pointer position and screen-configuration changes, all in global
// y-up coordinates (GlobalCoordinates.h).
#pragma once

#include "platform/GlobalCoordinates.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace platform {

/// One screen: its whole area and the part of it that windows may use (without panels and docks).
struct ScreenDescription {
    QString name;
    GlobalRect frame;
    GlobalRect visibleFrame;

    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

/// Main thread only.
class ScreenService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Every screen, the primary one first, then in the window system's order.
    virtual QList<ScreenDescription> screens() const = 0;
    /// The screen of the window that has keyboard focus, else the primary screen; nothing when
    /// there is no screen at all.
    virtual std::optional<ScreenDescription> mainScreen() const = 0;
    /// Where the mouse pointer is now.
    virtual GlobalPoint pointerLocation() const = 0;
    /// The conversion between these coordinates and Qt's, for the current screen layout.
    virtual GlobalCoordinateConverter coordinates() const = 0;

signals:
    /// A screen was added or removed, or a screen's frame or visible frame changed.
    void screenParametersChanged();
};

}  // namespace platform
