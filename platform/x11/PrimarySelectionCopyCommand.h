// The copy command on X11: whatever text the user has selected is already the PRIMARY selection,
// so copying it means putting that text on the clipboard. No key events are sent to any program.
#pragma once

#include "platform/CopyCommand.h"

#include <memory>

namespace platform {

namespace x11 {
class QtSelectionClock;
}

class PrimarySelectionCopyCommand final : public CopyCommand {
public:
    PrimarySelectionCopyCommand();
    ~PrimarySelectionCopyCommand() override;

    /// Reads PRIMARY (waiting for its owner's answer, as Qt does) and, when it holds text, puts
    /// that text on the clipboard; with no selection the clipboard stays as it is. Needs a Qt GUI
    /// application.
    void post() override;

private:
    std::unique_ptr<x11::QtSelectionClock> clock_;
};

}  // namespace platform
