/*
 * Keeps hot-key handlers and registrations in lists, giving each a reference from one counter they
 * share, and replays a hand-made press through them. A press reaches handlers only when some
 * registration has the same key combination. Handlers are then asked newest first until one
 * answers other than kEventNotHandled. Status fields set by the test make installation or
 * registration fail before anything is stored.
 */
#include "tests/support/platform/InMemoryHotkeyService.h"

#include <algorithm>

namespace platform {

HotkeyStatus InMemoryHotkeyService::installEventHandler(HotkeyEventHandler handler, HandlerRef& ref) {
    if (installStatus_ != kHotkeyNoError) return installStatus_;
    ref = nextRef_++;
    handlers_.append({ref, handler});
    return kHotkeyNoError;
}

HotkeyStatus InMemoryHotkeyService::registerHotkey(QKeyCombination key, HotkeyId id, HotkeyRef& ref) {
    // Counted before the status check, so refused registrations count as attempts too.
    ++registerAttempts_;
    if (registerStatus_ != kHotkeyNoError) return registerStatus_;
    ref = nextRef_++;
    registrations_.append({ref, key, id});
    return kHotkeyNoError;
}

HotkeyStatus InMemoryHotkeyService::unregisterHotkey(HotkeyRef ref) {
    registrations_.removeIf([ref](const Registration& r) { return r.ref == ref; });
    return kHotkeyNoError;
}

HotkeyStatus InMemoryHotkeyService::removeEventHandler(HandlerRef ref) {
    handlers_.removeIf([ref](const Handler& h) { return h.ref == ref; });
    return kHotkeyNoError;
}

std::optional<HotkeyStatus> InMemoryHotkeyService::press(QKeyCombination key) {
    const bool registered = std::any_of(registrations_.cbegin(), registrations_.cend(),
                                        [key](const Registration& r) { return r.key == key; });
    if (!registered) return std::nullopt;
    // Loops over a copy, so changes to handlers_ made while handlers run do not affect this press.
    const QList<Handler> handlers = handlers_;
    for (auto it = handlers.crbegin(); it != handlers.crend(); ++it) {
        const HotkeyStatus status = it->function();
        if (status != kEventNotHandled) return status;
    }
    return kEventNotHandled;
}

HotkeyFailure InMemoryHotkeyService::failureOf(HotkeyStatus status) const {
    return status == kTakenStatus ? HotkeyFailure::takenByAnotherProgram : HotkeyFailure::other;
}

QString InMemoryHotkeyService::keyName(QKeyCombination key) const { return hotkeyName(key, QStringLiteral("Super")); }

}  // namespace platform
