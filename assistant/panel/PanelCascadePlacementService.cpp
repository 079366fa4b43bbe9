/*
 * Places a new panel in stages: the fitted requested frame, then diagonal cascade steps, then a
 * grid from the visible frame's top-left corner. A candidate is rejected when its origin matches
 * an existing frame within tolerance. clearOf tries every mix of edge-adjacent x and y positions
 * around pinned frames and keeps the clear one nearest the original.
 */
#include "assistant/panel/PanelCascadePlacementService.h"

#include <algorithm>
#include <cmath>

namespace assistant {

namespace {

// Grid columns (or rows) along an axis: one, plus one per whole step of room beside the panel. At
// most `cap`: the callers never index past it, and k mod n and k div n agree for every k below the
// cap whether n is the true count or the cap.
qint64 gridCells(double visibleLength, double panelLength, qint64 cap) {
    // Example: visible length 1000, panel 400, step 24: room 600 gives floor(25)+1 = 26 cells,
    // then clamped to the cap.
    const double room = visibleLength - panelLength;
    const double cells = std::floor((room > 0 ? room : 0) / PanelCascadePlacementService::kCascadeStep) + 1;
    // An infinite or NaN count fails isfinite, so both fall back to the cap.
    if (!std::isfinite(cells)) return cap;
    return static_cast<qint64>(std::clamp(cells, 1.0, static_cast<double>(cap)));
}

}  // namespace

GlobalRect PanelCascadePlacementService::requestedFrame(GlobalPoint pointer, ResponsePanelSize size) {
    // Example: pointer (500, 800), size 300×200 gives (350, 590, 300, 200), whose top edge at 790
    // sits 10 below the pointer in this y-up space.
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

    // The fitted base is both the first candidate and the origin every cascade step moves from.
    const GlobalRect base = geometryService.constrainedFrame(requestedFrame, visibleFrame);
    if (isFree(base)) return base;

    // Steps are 24 apart and the tolerance is 0.5, so each existing frame blocks at most one of
    // the base and n+1 steps. A free step is found here unless fitting to the visible frame makes
    // candidates coincide.
    const qint64 tries = existingFrames.size() + 1;
    for (qint64 i = 1; i <= tries; ++i) {
        const double step = kCascadeStep * static_cast<double>(i);
        const GlobalRect candidate =
            geometryService.constrainedFrame({base.x + step, base.y - step, base.width, base.height}, visibleFrame);
        if (isFree(candidate)) return candidate;
    }

    // Reached only when every cascade candidate was taken; capping at tries+1 keeps columns times
    // rows small.
    const qint64 columns = gridCells(visibleFrame.width, base.width, tries + 1);
    const qint64 rows = gridCells(visibleFrame.height, base.height, tries + 1);
    const qint64 limit = std::min(columns * rows, tries);
    for (qint64 k = 1; k <= limit; ++k) {
        // Starting k at 1 skips the corner cell; with 3 columns, k=4 gives column 1, row 1.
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

bool PanelCascadePlacementService::overlaps(const GlobalRect& a, const GlobalRect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

GlobalRect PanelCascadePlacementService::clearOf(const GlobalRect& frame, const QList<GlobalRect>& pinnedFrames,
                                                 const GlobalRect& visibleFrame) const {
    const auto isClear = [&](const GlobalRect& candidate) {
        return std::none_of(pinnedFrames.begin(), pinnedFrames.end(),
                            [&](const GlobalRect& pinned) { return overlaps(pinned, candidate); });
    };
    if (isClear(frame)) return frame;

    // Beside a pinned panel on one axis, the other kept, or on both: the corners between panels.
    QList<double> lefts{frame.x};
    QList<double> bottoms{frame.y};
    for (const GlobalRect& pinned : pinnedFrames) {
        // Example: pinned from x 100 to 300, width 200, gap 10 gives lefts 310 (right of it) and
        // -110 (its right edge 10 short of the pinned one's left).
        lefts << pinned.maxX() + kPinnedGap << pinned.minX() - kPinnedGap - frame.width;
        bottoms << pinned.minY() - kPinnedGap - frame.height << pinned.maxY() + kPinnedGap;
    }
    std::optional<GlobalRect> nearest;
    double nearestDistance = 0;
    for (double left : lefts) {
        for (double bottom : bottoms) {
            const GlobalRect candidate =
                geometryService.constrainedOrigin({left, bottom, frame.width, frame.height}, visibleFrame);
            const double dx = candidate.x - frame.x;
            const double dy = candidate.y - frame.y;
            // Squared distance is enough to rank candidates, and this cheap test runs before the
            // scan of pinned frames.
            const double distance = dx * dx + dy * dy;
            // Ties keep the first candidate found, in the order of lefts and then bottoms.
            if (nearest && distance >= nearestDistance) continue;
            if (!isClear(candidate)) continue;
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    // When no combination is clear, the frame stays where it was, still overlapping.
    return nearest.value_or(frame);
}

}  // namespace assistant
