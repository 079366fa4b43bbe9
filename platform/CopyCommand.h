// "Copy what the user has selected": the command the selection capture posts before it watches the
// clipboard.
#pragma once

namespace platform {

class CopyCommand {
public:
    virtual ~CopyCommand() = default;

    /// Asks for the current selection to be copied to the clipboard. Returns at once; the copy may
    /// land later or never (nothing selected), which the clipboard's change count tells.
    virtual void post() = 0;
};

}  // namespace platform
