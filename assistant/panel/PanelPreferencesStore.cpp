/*
 * Keeps the answer panel's size as two separate numbers in the defaults store.
 */
#include "assistant/panel/PanelPreferencesStore.h"

#include "platform/DefaultsStore.h"

#include <cmath>

namespace assistant {

namespace {

bool isUsableLength(double length) { return std::isfinite(length) && length > 0; }

}  // namespace

ResponsePanelSize PanelPreferencesStore::loadResponsePanelSize() const {
    // A missing value reads as 0, which fails the usability check.
    const double width = defaults_->number(kResponsePanelWidthKey).value_or(0);
    const double height = defaults_->number(kResponsePanelHeightKey).value_or(0);
    // One bad value discards the other as well, so width and height are only used as a pair.
    if (isUsableLength(width) && isUsableLength(height)) return {width, height};
    return kDefaultResponsePanelSize;
}

void PanelPreferencesStore::saveResponsePanelSize(ResponsePanelSize size) const {
    defaults_->setNumber(kResponsePanelWidthKey, size.width);
    defaults_->setNumber(kResponsePanelHeightKey, size.height);
}

}  // namespace assistant
