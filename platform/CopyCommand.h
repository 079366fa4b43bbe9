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
    /// True while a copy posted earlier is still on its way: the window system waits for the
    /// selection's owner. The capture keeps watching the clipboard while it is; an implementation
    /// gives up within a second.
    virtual bool isPending() const { return false; }
};

}  // namespace platform
