// Points and rectangles in the global screen space the panels are placed in.
//
// Points, one space for all screens, the y axis growing upward: a rectangle's origin (x, y) is its
// bottom-left corner, its minimum y its bottom edge, its maximum y its top edge, and "below" means
// a smaller y. The window layer converts to and from Qt's y-down coordinates at its edge; nothing
// in here knows about Qt's.
#pragma once

namespace assistant {

struct GlobalPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const GlobalPoint&, const GlobalPoint&) = default;
};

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

}  // namespace assistant
