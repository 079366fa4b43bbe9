// Mouse-button presses anywhere on the X display, from XInput2 raw events on the root window (a
// connection of our own), less those on this program's windows: a press counts as ours when the
// pointer is over one of the application's Qt windows, or a window inside one, as the press is read.
#pragma once

#include "platform/GlobalClickMonitor.h"

#include <memory>

namespace platform {

class X11GlobalClickMonitor final : public GlobalClickMonitor {
public:
    /// Connects to $DISPLAY. Needs a Qt GUI application on this thread. Without an X server or
    /// without XInput 2.2, every addMonitor is refused.
    X11GlobalClickMonitor();
    ~X11GlobalClickMonitor() override;

    std::optional<Token> addMonitor(Qt::MouseButtons buttons, std::function<void()> handler) override;
    void removeMonitor(Token token) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
