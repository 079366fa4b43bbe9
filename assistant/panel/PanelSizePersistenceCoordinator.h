// Records the size a user gives an answer panel, so that the next answer panel opens at it.
#pragma once

#include "assistant/panel/PanelPreferencesStore.h"
#include "assistant/panel/PanelState.h"

namespace assistant {

class PanelSizePersistenceCoordinator {
public:
    explicit PanelSizePersistenceCoordinator(PanelPreferencesStore store) : preferencesStore(store) {}

    /// Called when the user finishes resizing a panel. Stores the size only in the response phase
    /// and only when both lengths are finite and above 0; the prompt list's size is fixed and never
    /// remembered.
    void recordUserResize(ResponsePanelSize size, PanelPhase phase) const;

    PanelPreferencesStore preferencesStore;
};

}  // namespace assistant
