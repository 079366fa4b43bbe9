// Global screen coordinates as the assistant reasons about them, and the one conversion from and
// to Qt's.
//
// The assistant's geometry (panel placement, screen lookups, the pointer) works in points in one
// global space whose origin is the bottom-left corner of the primary screen and whose y axis grows
// upward: a rectangle's origin is its bottom-left corner, its minimum y its bottom edge, its maximum
// y its top edge, and "below" means a smaller y.
//
// Qt places windows and screens in its own global space: origin at the top-left of the virtual
// desktop, y growing downward, a rectangle's origin its top-left corner. GlobalCoordinateConverter
// is the only place where one becomes the other; build it from the primary screen's geometry in
// Qt's space (ScreenService::coordinates() does that for the running program).
#pragma once

#include <QPointF>
#include <QRectF>

namespace platform {

/// A point in global y-up coordinates.
struct GlobalPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const GlobalPoint&, const GlobalPoint&) = default;
};

/// A rectangle in global y-up coordinates: (x, y) is its bottom-left corner.
struct GlobalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    GlobalPoint origin() const { return {x, y}; }

    friend bool operator==(const GlobalRect&, const GlobalRect&) = default;
};

/// Converts between Qt's y-down global coordinates and the global y-up ones above. A value type;
/// the primary screen's geometry fixes both the origin and the axis flip.
class GlobalCoordinateConverter {
public:
    /// `primaryScreenGeometry`: the primary screen's rectangle in Qt's global coordinates.
    explicit GlobalCoordinateConverter(const QRectF& primaryScreenGeometry)
        : originX_(primaryScreenGeometry.x()), flipY_(primaryScreenGeometry.y() + primaryScreenGeometry.height()) {}

    GlobalPoint fromQt(const QPointF& point) const { return {point.x() - originX_, flipY_ - point.y()}; }
    QPointF toQt(const GlobalPoint& point) const { return {point.x + originX_, flipY_ - point.y}; }

    GlobalRect fromQt(const QRectF& rect) const {
        return {rect.x() - originX_, flipY_ - (rect.y() + rect.height()), rect.width(), rect.height()};
    }
    QRectF toQt(const GlobalRect& rect) const {
        return {rect.x + originX_, flipY_ - (rect.y + rect.height), rect.width, rect.height};
    }

private:
    double originX_;
    double flipY_;  // Qt's y of the global origin, the primary screen's bottom edge
};

}  // namespace platform
