// The program's one system-wide hot key, Super+E, turned into calls of a callback on the main
// thread.
//
// The hot-key layer calls a plain function without user data, so the manager that answers it is
// found through a static reference: creating a manager makes it the active instance, replacing
// (and so releasing) the one before. `start` logs its outcome:
//   "[zarvo] Event handler installed successfully", then "[zarvo] Hotkey ⌘E registered successfully";
//   or "[zarvo] InstallEventHandler failed: <status>" (nothing registered);
//   or "[zarvo] RegisterEventHotKey failed: <status>" (the handler stays installed).
// Main thread only.
#pragma once

#include "platform/HotkeyService.h"

#include <functional>
#include <memory>
#include <optional>

namespace assistant {

class GlobalHotkeyManager {
public:
    using Callback = std::function<void()>;

    /// Super+E; shown to the user as ⌘E.
    static constexpr QKeyCombination kHotkey{Qt::MetaModifier, Qt::Key_E};
    static constexpr platform::HotkeyId kHotkeyId{platform::fourCharCode("KWT1"), 1};

    /// A new manager over `service` (which must outlive it), neither handler nor hot key yet. It
    /// becomes the active instance.
    static std::shared_ptr<GlobalHotkeyManager> create(platform::HotkeyService& service, Callback callback);

    /// Runs stop().
    ~GlobalHotkeyManager();

    GlobalHotkeyManager(const GlobalHotkeyManager&) = delete;
    GlobalHotkeyManager& operator=(const GlobalHotkeyManager&) = delete;

    /// Undoes any earlier start, installs the event handler and registers the hot key, logging the
    /// outcome.
    void start();
    /// Unregisters the hot key and removes the handler, where present.
    void stop();

    /// The manager that presses go to, if any.
    static std::shared_ptr<GlobalHotkeyManager> activeInstance();
    /// Drops the active instance (which then ends, unless held elsewhere). For the end of the
    /// program, before the hot-key layer goes away.
    static void releaseActiveInstance();

    /// The function handed to the hot-key layer. Schedules the active manager's callback on the
    /// main thread's event queue and answers 0; answers kEventNotHandled when no manager is active.
    static platform::HotkeyStatus handleHotkeyEvent();

private:
    GlobalHotkeyManager(platform::HotkeyService& service, Callback callback);

    platform::HotkeyService& service_;
    std::optional<platform::HotkeyService::HotkeyRef> hotKeyRef_;
    std::optional<platform::HotkeyService::HandlerRef> eventHandlerRef_;
    Callback callback_;
};

}  // namespace assistant
