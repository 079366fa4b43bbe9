/*
 * Keeps the token of the one installed global click monitor, so that stop removes exactly what
 * start added.
 */
#include "assistant/system/OutsideClickMonitor.h"

namespace assistant {

void OutsideClickMonitor::start(std::function<void()> onOutsideClick) {
    if (monitor_) return;
    monitor_ = clicks_.addMonitor(Qt::LeftButton | Qt::RightButton, std::move(onOutsideClick));
}

void OutsideClickMonitor::stop() {
    if (!monitor_) return;
    clicks_.removeMonitor(*monitor_);
    monitor_.reset();
}

}  // namespace assistant
