// A hot-key layer that keeps its handlers and hot keys in memory; presses are made by hand. For
// tests.
#pragma once

#include "platform/HotkeyService.h"

#include <QList>

#include <optional>

namespace platform {

class InMemoryHotkeyService final : public HotkeyService {
public:
    struct Registration {
        HotkeyRef ref = 0;
        QKeyCombination key;
        HotkeyId id;
    };

    HotkeyStatus installEventHandler(HotkeyEventHandler handler, HandlerRef& ref) override;
    HotkeyStatus registerHotkey(QKeyCombination key, HotkeyId id, HotkeyRef& ref) override;
    HotkeyStatus unregisterHotkey(HotkeyRef ref) override;
    HotkeyStatus removeEventHandler(HandlerRef ref) override;

    /// Makes later installations or registrations fail with `status` (0 lets them succeed).
    void setInstallStatus(HotkeyStatus status) { installStatus_ = status; }
    void setRegisterStatus(HotkeyStatus status) { registerStatus_ = status; }

    /// One press of `key`: nothing when it is not registered, else the handlers' answer
    /// (kEventNotHandled when there is no handler or none handled it).
    std::optional<HotkeyStatus> press(QKeyCombination key);

    int handlerCount() const { return static_cast<int>(handlers_.size()); }
    const QList<Registration>& registrations() const { return registrations_; }
    int registerAttempts() const { return registerAttempts_; }

private:
    struct Handler {
        HandlerRef ref = 0;
        HotkeyEventHandler function = nullptr;
    };

    QList<Handler> handlers_;
    QList<Registration> registrations_;
    HotkeyStatus installStatus_ = kHotkeyNoError;
    HotkeyStatus registerStatus_ = kHotkeyNoError;
    std::uint64_t nextRef_ = 1;
    int registerAttempts_ = 0;
};

}  // namespace platform
