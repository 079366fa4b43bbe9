// The remembered size of the answer panels, kept in the defaults store across panels and runs.
#pragma once

#include "assistant/panel/PanelGeometryService.h"

namespace platform {
class DefaultsStore;
}

namespace assistant {

class PanelPreferencesStore {
public:
    static constexpr char kResponsePanelWidthKey[] = "responsePanelWidth";
    static constexpr char kResponsePanelHeightKey[] = "responsePanelHeight";
    /// The size of an answer panel that the user never resized.
    static constexpr ResponsePanelSize kDefaultResponsePanelSize{380, 360};

    /// Reads and writes `defaults`, which must outlive every copy.
    explicit PanelPreferencesStore(platform::DefaultsStore& defaults) : defaults_(&defaults) {}

    /// The stored size when both values are finite numbers above 0 (not fitted to any screen), else
    /// the default size.
    ResponsePanelSize loadResponsePanelSize() const;
    /// Stores the width, then the height.
    void saveResponsePanelSize(ResponsePanelSize size) const;

private:
    platform::DefaultsStore* defaults_;
};

}  // namespace assistant
