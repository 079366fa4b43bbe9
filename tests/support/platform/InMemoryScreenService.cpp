/*
 * Answers screen queries from a list the test sets, builds coordinate conversion from the first
 * screen's size only, and emits screenParametersChanged after every replacement of the list.
 */
#include "tests/support/platform/InMemoryScreenService.h"

namespace platform {

std::optional<ScreenDescription> InMemoryScreenService::mainScreen() const {
    if (screens_.isEmpty()) return std::nullopt;
    // An index of -1, or 2 with two screens, falls back to the first screen.
    if (mainScreenIndex_ >= 0 && mainScreenIndex_ < screens_.size()) return screens_[mainScreenIndex_];
    return screens_.first();
}

GlobalCoordinateConverter InMemoryScreenService::coordinates() const {
    if (screens_.isEmpty()) return GlobalCoordinateConverter(QRectF());
    const GlobalRect& primary = screens_.first().frame;
    return GlobalCoordinateConverter(QRectF(0, 0, primary.width, primary.height));
}

void InMemoryScreenService::setScreens(const QList<ScreenDescription>& screens) {
    screens_ = screens;
    emit screenParametersChanged();
}

}  // namespace platform
