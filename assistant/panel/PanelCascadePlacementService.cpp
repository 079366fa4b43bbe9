#include "assistant/panel/PanelCascadePlacementService.h"

#include <algorithm>
#include <cmath>

namespace assistant {

namespace {

// Grid columns (or rows) along an axis: one, plus one per whole step of room beside the panel. At
// most `cap`: the callers never index past it, and k mod n and k div n agree for every k below the
// cap whether n is the true count or the cap.
qint64 gridCells(double visibleLength, double panelLength, qint64 cap) {
    const double room = visibleLength - panelLength;
    const double cells = std::floor((room > 0 ? room : 0) / PanelCascadePlacementService::kCascadeStep) + 1;
    if (!std::isfinite(cells)) return cap;
    return static_cast<qint64>(std::clamp(cells, 1.0, static_cast<double>(cap)));
}

}  // namespace

GlobalRect PanelCascadePlacementService::requestedFrame(GlobalPoint pointer, ResponsePanelSize size) {
    return {pointer.x - size.width / 2, pointer.y - size.height - kPointerGap, size.width, size.height};
}

bool PanelCascadePlacementService::contains(const GlobalRect& frame, GlobalPoint point) {
    return point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() && point.y < frame.maxY();
}

bool PanelCascadePlacementService::isSameSpot(const GlobalRect& a, const GlobalRect& b) {
    return std::abs(a.minX() - b.minX()) < kCollisionTolerance && std::abs(a.minY() - b.minY()) < kCollisionTolerance;
}

GlobalRect PanelCascadePlacementService::nextFrame(const GlobalRect& requestedFrame,
                                                   const QList<GlobalRect>& existingFrames,
                                                   const GlobalRect& visibleFrame) const {
    const auto isFree = [&](const GlobalRect& candidate) {
        return std::none_of(existingFrames.begin(), existingFrames.end(),
                            [&](const GlobalRect& existing) { return isSameSpot(existing, candidate); });
    };

    const GlobalRect base = geometryService.constrainedFrame(requestedFrame, visibleFrame);
    if (isFree(base)) return base;

    const qint64 tries = existingFrames.size() + 1;
    for (qint64 i = 1; i <= tries; ++i) {
        const double step = kCascadeStep * static_cast<double>(i);
        const GlobalRect candidate =
            geometryService.constrainedFrame({base.x + step, base.y - step, base.width, base.height}, visibleFrame);
        if (isFree(candidate)) return candidate;
    }

    const qint64 columns = gridCells(visibleFrame.width, base.width, tries + 1);
    const qint64 rows = gridCells(visibleFrame.height, base.height, tries + 1);
    const qint64 limit = std::min(columns * rows, tries);
    for (qint64 k = 1; k <= limit; ++k) {
        const double column = static_cast<double>(k % columns);
        const double row = static_cast<double>((k / columns) % rows);
        const GlobalRect candidate = geometryService.constrainedFrame(
            {visibleFrame.minX() + kCascadeStep * column, visibleFrame.maxY() - base.height - kCascadeStep * row,
             base.width, base.height},
            visibleFrame);
        if (isFree(candidate)) return candidate;
    }
    return base;
}

}  // namespace assistant
