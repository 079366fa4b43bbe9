// Points and rectangles in the global screen space the panels are placed in.
//
// Points, one space for all screens, the y axis growing upward: a rectangle's origin (x, y) is its
// bottom-left corner, its minimum y its bottom edge, its maximum y its top edge, and "below" means
// a smaller y. These are the platform layer's own types (platform/GlobalCoordinates.h), where the
// one conversion to and from Qt's y-down coordinates lives; the geometry rules use nothing of Qt's.
#pragma once

#include "platform/GlobalCoordinates.h"

namespace assistant {

using platform::GlobalPoint;
using platform::GlobalRect;

}  // namespace assistant
