/*
 * Fits panel frames onto a screen's visible frame and picks which screen a frame belongs to.
 * constrainedFrame settles the size through constrainedSize, then moves the resized frame with
 * constrainedOrigin. Both reduce to the per-axis helpers below, so width and height, and x and y,
 * are handled independently. primaryScreenIndex ranks screens by overlap area and falls back to
 * the distance between centres.
 */
#include "assistant/panel/PanelGeometryService.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace assistant {

namespace {

// A visible frame's extent, with negative and not-a-number extents counting as none.
double available(double extent) { return extent > 0 ? extent : 0; }

// The size rule along one axis.
double constrainedLength(double requested, double visibleLength, double minimum, double maximum) {
    // The lower limit is capped by the upper one, so the clamp never inverts. Example: visible
    // 300, minimum 380, maximum 1900 gives upper 300 and lower 300, so every request becomes 300.
    const double upper = std::min(available(visibleLength), maximum);
    const double lower = std::min(upper, minimum);
    const double length = std::isfinite(requested) ? requested : lower;
    return std::min(std::max(length, lower), upper);
}

// The origin rule along one axis: `origin` moved into [low, high - length], or to `low` when that
// range is empty.
double constrainedPosition(double origin, double length, double low, double high) {
    // The negated test also catches NaN limits. Example: low 0, high 800, length 900 gives limit
    // -100, so the result is 0. Origin 700 with length 300 gives limit 500, so the result is 500.
    const double limit = high - length;
    if (!(low <= limit)) return low;
    const double position = std::isfinite(origin) ? origin : low;
    return std::min(std::max(position, low), limit);
}

double overlapArea(const GlobalRect& a, const GlobalRect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Edges that only touch, disjoint rectangles and NaN extents all count as no overlap.
    if (!(width > 0) || !(height > 0)) return 0;
    return width * height;
}

}  // namespace

ResponsePanelSize PanelGeometryService::promptListSize(qsizetype promptCount) {
    // A negative count counts as 0. With 3 prompts the height is 94+90=184; with 7 it is 304,
    // capped to 300. Not fitted to any screen.
    const double height = 94 + 30 * static_cast<double>(std::max<qsizetype>(promptCount, 0));
    return {kPromptListWidth, std::min(height, kPromptListMaximumHeight)};
}

ResponsePanelSize PanelGeometryService::constrainedSize(ResponsePanelSize requested,
                                                        const GlobalRect& visibleFrame) const {
    return {constrainedLength(requested.width, visibleFrame.width, kMinimumWidth, kMaximumWidth),
            constrainedLength(requested.height, visibleFrame.height, kMinimumHeight, kMaximumHeight)};
}

GlobalRect PanelGeometryService::constrainedFrame(const GlobalRect& frame, const GlobalRect& visibleFrame) const {
    // The size comes first because the origin's allowed range depends on the final length.
    const ResponsePanelSize size = constrainedSize({frame.width, frame.height}, visibleFrame);
    return constrainedOrigin({frame.x, frame.y, size.width, size.height}, visibleFrame);
}

GlobalRect PanelGeometryService::constrainedOrigin(const GlobalRect& frame, const GlobalRect& visibleFrame) const {
    return {constrainedPosition(frame.x, frame.width, visibleFrame.minX(), visibleFrame.maxX()),
            constrainedPosition(frame.y, frame.height, visibleFrame.minY(), visibleFrame.maxY()), frame.width,
            frame.height};
}

std::optional<qsizetype> PanelGeometryService::primaryScreenIndex(const GlobalRect& frame,
                                                                  const QList<GlobalRect>& visibleFrames) const {
    if (visibleFrames.isEmpty()) return std::nullopt;

    qsizetype largest = 0;
    double largestArea = overlapArea(frame, visibleFrames.front());
    for (qsizetype i = 1; i < visibleFrames.size(); ++i) {
        const double area = overlapArea(frame, visibleFrames.at(i));
        // A strict comparison keeps the earliest of equal overlaps.
        if (area > largestArea) {
            largest = i;
            largestArea = area;
        }
    }
    // When every overlap is 0, the centre-distance rule decides instead.
    if (largestArea > 0) return largest;

    qsizetype nearest = 0;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < visibleFrames.size(); ++i) {
        const GlobalRect& candidate = visibleFrames.at(i);
        const double dx = candidate.midX() - frame.midX();
        const double dy = candidate.midY() - frame.midY();
        // Squared distance orders the candidates the same as true distance. A NaN distance never
        // wins, so index 0 stands if every distance is NaN.
        const double distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace assistant
