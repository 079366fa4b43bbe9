// System-wide hot keys on X11: a passive key grab on the root window, on a connection of our own.
//
// A registered key is grabbed once for each combination of the Caps Lock and Num Lock states, so it
// works whatever those locks are; Qt's Meta modifier is the Super key (Mod4). Auto-repeat of a held
// key is no press. Presses reach the handlers from the main thread's event loop, in press order.
//
// Statuses: 0 on success; an X protocol error code when the server refuses a grab (BadAccess, 10,
// when another program holds the key); kNoDisplay when no X server can be reached; kUnknownKey for
// a key or modifier that has no X equivalent here.
#pragma once

#include "platform/HotkeyService.h"

#include <memory>

namespace platform {

class X11HotkeyService final : public HotkeyService {
public:
    static constexpr HotkeyStatus kNoDisplay = -1;
    static constexpr HotkeyStatus kUnknownKey = -2;

    /// Connects to $DISPLAY. Needs a Qt application on this thread.
    X11HotkeyService();
    ~X11HotkeyService() override;

    HotkeyStatus installEventHandler(HotkeyEventHandler handler, HandlerRef& ref) override;
    HotkeyStatus registerHotkey(QKeyCombination key, HotkeyId id, HotkeyRef& ref) override;
    HotkeyStatus unregisterHotkey(HotkeyRef ref) override;
    HotkeyStatus removeEventHandler(HandlerRef ref) override;
    HotkeyFailure failureOf(HotkeyStatus status) const override;
    /// "Super+E": X11 calls the Meta modifier Super.
    QString keyName(QKeyCombination key) const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
