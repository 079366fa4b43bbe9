/*
 * Saves a user resize only for an answer panel with finite, positive lengths.
 */
#include "assistant/panel/PanelSizePersistenceCoordinator.h"

#include <cmath>

namespace assistant {

void PanelSizePersistenceCoordinator::recordUserResize(ResponsePanelSize size, PanelPhase phase) const {
    if (phase != PanelPhase::response) return;
    // The negated test also rejects NaN.
    if (!std::isfinite(size.width) || !(size.width > 0)) return;
    if (!std::isfinite(size.height) || !(size.height > 0)) return;
    preferencesStore.saveResponsePanelSize(size);
}

}  // namespace assistant
