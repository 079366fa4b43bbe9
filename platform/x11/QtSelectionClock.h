// Keeps the time stamp that Qt's X connection puts on its selection requests current.
//
// The X server ignores a claim on a selection stamped earlier than the selection's last change.
// Qt stamps its claims with the time of the last event its own connection saw, which can be long
// ago in a program used through a global hot key (whose key events come on another connection):
// then setting the clipboard after another program has set it silently fails. Before each claim,
// the layer asks the server for its current time and hands it to Qt.
#pragma once

#include <memory>

namespace platform::x11 {

class QtSelectionClock {
public:
    /// Opens a connection of its own to $DISPLAY; without one, advance() does nothing.
    QtSelectionClock();
    ~QtSelectionClock();

    QtSelectionClock(const QtSelectionClock&) = delete;
    QtSelectionClock& operator=(const QtSelectionClock&) = delete;

    /// Brings Qt's time up to the server's present time (Qt's time never goes back). Main thread.
    void advance();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::x11
