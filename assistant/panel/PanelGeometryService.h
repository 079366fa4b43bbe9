// The size and screen rules of the floating panels: how large an answer panel may be on a screen,
// how a frame is pulled back onto a screen, and which screen a frame belongs to.
//
// All in global y-up points (ScreenGeometry.h). Non-finite inputs never leak into a result: a size
// that is not a finite number counts as the minimum, an origin that is not finite as the screen's
// edge.
#pragma once

#include "assistant/panel/ScreenGeometry.h"

#include <QList>

#include <optional>

namespace assistant {

/// The size of an answer panel, in points.
struct ResponsePanelSize {
    double width = 0;
    double height = 0;

    friend bool operator==(const ResponsePanelSize&, const ResponsePanelSize&) = default;
};

class PanelGeometryService {
public:
    /// Limits of an answer panel, before they are fitted to a screen.
    static constexpr double kMinimumWidth = 380;
    static constexpr double kMinimumHeight = 360;
    static constexpr double kMaximumWidth = 1900;
    static constexpr double kMaximumHeight = 1800;

    /// The prompt list's panel: 210 wide, 94 high plus 30 per prompt, at most 300 high.
    static constexpr double kPromptListWidth = 210;
    static constexpr double kPromptListMaximumHeight = 300;
    static ResponsePanelSize promptListSize(qsizetype promptCount);

    /// `requested` raised to the minimum and lowered to the maximum, both limits first fitted to the
    /// visible frame (on a screen narrower than the minimum the minimum is the screen's width).
    ResponsePanelSize constrainedSize(ResponsePanelSize requested, const GlobalRect& visibleFrame) const;
    /// The frame with its size constrained as above and moved onto the visible frame; where the
    /// frame cannot fit, it sits at the visible frame's left or bottom edge.
    GlobalRect constrainedFrame(const GlobalRect& frame, const GlobalRect& visibleFrame) const;
    /// The frame moved onto the visible frame with its own size kept: the rule for the prompt
    /// list's panel, whose size is fixed.
    GlobalRect constrainedOrigin(const GlobalRect& frame, const GlobalRect& visibleFrame) const;

    /// The index of the visible frame that overlaps the frame most (the first of equals); when it
    /// overlaps none, the one whose centre is nearest to the frame's (the first of equals). Nothing
    /// for an empty list.
    std::optional<qsizetype> primaryScreenIndex(const GlobalRect& frame, const QList<GlobalRect>& visibleFrames) const;

    /// The screen of `screens` that the frame belongs to, by the rule of primaryScreenIndex over
    /// their visible frames. `Screen` is any type with a `visibleFrame` member.
    template <typename Screen>
    std::optional<Screen> primaryScreen(const GlobalRect& frame, const QList<Screen>& screens) const {
        QList<GlobalRect> visibleFrames;
        visibleFrames.reserve(screens.size());
        for (const Screen& screen : screens) visibleFrames.append(screen.visibleFrame);
        const std::optional<qsizetype> index = primaryScreenIndex(frame, visibleFrames);
        if (!index) return std::nullopt;
        return screens.at(*index);
    }
};

}  // namespace assistant
