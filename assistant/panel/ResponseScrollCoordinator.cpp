/*
 * Switches between following the end and user browsing from hand scroll distances, using separate
 * pause and resume thresholds.
 */
#include "assistant/panel/ResponseScrollCoordinator.h"

#include <cmath>
#include <limits>

namespace assistant {

void ResponseScrollCoordinator::setState(AutoScrollState state) {
    // Emits even when the state is unchanged.
    state_ = state;
    emit stateChanged();
}

void ResponseScrollCoordinator::userDidScroll(double distanceFromBottom) {
    double distance = std::numeric_limits<double>::max();
    if (std::isfinite(distanceFromBottom)) distance = distanceFromBottom >= 0 ? distanceFromBottom : 0;

    // Example: following at 30 switches to browsing; browsing at 10 stays browsing; browsing at 5
    // switches back to following.
    switch (state_) {
        case AutoScrollState::userBrowsing:
            if (distance <= resumeThreshold) setState(AutoScrollState::followingBottom);
            break;
        case AutoScrollState::followingBottom:
            if (distance >= pauseThreshold) setState(AutoScrollState::userBrowsing);
            break;
    }
}

}  // namespace assistant
