// A screen service whose screens and pointer are set by hand; for tests.
#pragma once

#include "platform/ScreenService.h"

namespace platform {

class InMemoryScreenService final : public ScreenService {
    Q_OBJECT

public:
    using ScreenService::ScreenService;

    QList<ScreenDescription> screens() const override { return screens_; }
    /// The screen chosen by setMainScreenIndex, else the first.
    std::optional<ScreenDescription> mainScreen() const override;
    GlobalPoint pointerLocation() const override { return pointer_; }
    /// As if the first screen were the primary one with its top-left corner at Qt's (0, 0).
    GlobalCoordinateConverter coordinates() const override;

    /// Replaces the screens and announces the change.
    void setScreens(const QList<ScreenDescription>& screens);
    void setMainScreenIndex(int index) { mainScreenIndex_ = index; }
    void setPointerLocation(GlobalPoint location) { pointer_ = location; }

private:
    QList<ScreenDescription> screens_;
    int mainScreenIndex_ = 0;
    GlobalPoint pointer_;
};

}  // namespace platform
