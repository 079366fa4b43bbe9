// The screens and the pointer as Qt sees them, converted to global y-up coordinates.
#pragma once

#include "platform/ScreenService.h"

class QScreen;

namespace platform {

class QtScreenService final : public ScreenService {
    Q_OBJECT

public:
    /// Needs a Qt GUI application, which must outlive the object.
    explicit QtScreenService(QObject* parent = nullptr);

    QList<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;
    GlobalPoint pointerLocation() const override;
    GlobalCoordinateConverter coordinates() const override;

private:
    void watchScreen(QScreen* screen);
};

}  // namespace platform
