// Where a new floating panel goes: just below the pointer, and, when another panel already stands
// there, a cascade of steps to the right and down, then a grid over the screen. A new panel opens
// above the other panels, except the pinned ones, which stay above it: it never opens under one of
// those, but steps aside to the nearest place beside it.
#pragma once

#include "assistant/panel/PanelGeometryService.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace assistant {

class PanelCascadePlacementService {
public:
    /// Each cascade step moves a panel this far right and this far down, and grid cells are this
    /// far apart.
    static constexpr double kCascadeStep = 24;
    /// Two frames stand at the same spot when their left edges and their bottom edges both differ
    /// by less than this.
    static constexpr double kCollisionTolerance = 0.5;
    /// A new panel's top edge is this far below the pointer.
    static constexpr double kPointerGap = 10;
    /// A new panel that steps aside for a pinned panel keeps this far from it.
    static constexpr double kPinnedGap = 10;

    PanelGeometryService geometryService;

    /// A frame for a new panel that asks for `requestedFrame`, kept clear of the spots of
    /// `existingFrames` (any order): the requested frame fitted to the visible frame when that spot
    /// is free, else the first free step of the cascade from it, else the first free cell of a grid
    /// from the visible frame's top-left corner (its very first cell excepted), else the fitted
    /// frame. Every candidate has the answer panel's size rule applied, so callers that keep their
    /// own size take only the origin.
    GlobalRect nextFrame(const GlobalRect& requestedFrame, const QList<GlobalRect>& existingFrames,
                         const GlobalRect& visibleFrame) const;

    /// `frame` (a panel's own size) if it overlaps none of `pinnedFrames`; else, of the places beside
    /// them (kPinnedGap off an edge of one, on either axis or both) fitted to the visible frame,
    /// the nearest to `frame` that overlaps none of them; else `frame` itself.
    GlobalRect clearOf(const GlobalRect& frame, const QList<GlobalRect>& pinnedFrames,
                       const GlobalRect& visibleFrame) const;

    /// The frame of a new panel of `size` opened at `pointer`: its top edge kPointerGap below the
    /// pointer and centred on it, in the visible frame of the first screen whose frame holds the
    /// pointer (else of `mainScreen`, else in the requested frame itself), placed by nextFrame
    /// among the frames of the panels already open, and then kept clear of `pinnedFrames` (the open
    /// panels that stay above it) by clearOf. The size is kept. `Screen` is any type with `frame`
    /// and `visibleFrame` members.
    template <typename Screen>
    GlobalRect newPanelFrame(GlobalPoint pointer, ResponsePanelSize size, const QList<Screen>& screens,
                             const std::optional<Screen>& mainScreen, const QList<GlobalRect>& existingFrames,
                             const QList<GlobalRect>& pinnedFrames = {}) const {
        const GlobalRect requested = requestedFrame(pointer, size);
        GlobalRect visibleFrame = requested;
        const auto holding = std::find_if(screens.begin(), screens.end(),
                                          [&](const Screen& screen) { return contains(screen.frame, pointer); });
        if (holding != screens.end()) {
            visibleFrame = holding->visibleFrame;
        } else if (mainScreen) {
            visibleFrame = mainScreen->visibleFrame;
        }
        const GlobalRect placed = nextFrame(requested, existingFrames, visibleFrame);
        return clearOf({placed.x, placed.y, size.width, size.height}, pinnedFrames, visibleFrame);
    }

    /// The frame a panel of `size` asks for at `pointer`: centred on it, its top edge kPointerGap
    /// below it.
    static GlobalRect requestedFrame(GlobalPoint pointer, ResponsePanelSize size);
    /// Whether the point lies in the frame, left and bottom edges included, right and top excluded.
    static bool contains(const GlobalRect& frame, GlobalPoint point);
    /// Whether the two frames stand at the same spot.
    static bool isSameSpot(const GlobalRect& a, const GlobalRect& b);
    /// Whether the two frames share an area (touching edges do not).
    static bool overlaps(const GlobalRect& a, const GlobalRect& b);
};

}  // namespace assistant
