// Holds the system-wide monitor of left and right mouse-button presses outside the program's own
// windows, by which the floating panels learn of clicks elsewhere. At most one monitor at a time.
// Main thread only.
#pragma once

#include "platform/GlobalClickMonitor.h"

#include <functional>
#include <optional>

namespace assistant {

class OutsideClickMonitor {
public:
    /// `clicks` must outlive the monitor.
    explicit OutsideClickMonitor(platform::GlobalClickMonitor& clicks) : clicks_(clicks) {}
    /// Runs stop().
    ~OutsideClickMonitor() { stop(); }

    OutsideClickMonitor(const OutsideClickMonitor&) = delete;
    OutsideClickMonitor& operator=(const OutsideClickMonitor&) = delete;

    /// Installs the monitor with `onOutsideClick` unless one is installed. When the window system
    /// refuses, none is installed and a later start tries again.
    void start(std::function<void()> onOutsideClick);
    /// Removes the installed monitor, if any.
    void stop();

    bool isInstalled() const { return monitor_.has_value(); }

private:
    platform::GlobalClickMonitor& clicks_;
    std::optional<platform::GlobalClickMonitor::Token> monitor_;
};

}  // namespace assistant
