// The window system's system-wide hot keys: an event handler that receives hot-key presses, and
// the hot keys themselves. Every call answers with a status, 0 for success.
//
// The handler is a plain function without user data: whoever installs it finds its own state by
// other means. The layer calls it on the main thread, once per press of a registered hot key
// (auto-repeat of a held key is no press), newest handler first, until one answers other than
// kEventNotHandled. Main thread only.
#pragma once

#include <QKeyCombination>
#include <QString>

#include <cstdint>

namespace platform {

using HotkeyStatus = int;

inline constexpr HotkeyStatus kHotkeyNoError = 0;
/// A handler's answer for a press it leaves to the next handler.
inline constexpr HotkeyStatus kEventNotHandled = -9874;

using HotkeyEventHandler = HotkeyStatus (*)();

/// The caller's name for a hot key: a four-character signature and a number.
struct HotkeyId {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    friend bool operator==(const HotkeyId&, const HotkeyId&) = default;
};

/// The four ASCII characters of `code` packed big-endian into 32 bits ("KWT1" → 0x4B575431).
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

/// What a failed installation or registration means to the user.
enum class HotkeyFailure {
    takenByAnotherProgram,  ///< another program holds the key
    noWindowSystem,         ///< no window system to register with
    unknownKey,             ///< the key or a modifier has no equivalent here
    other,
};

class HotkeyService {
public:
    /// Opaque references handed out by a successful installation or registration; never 0.
    using HandlerRef = std::uint64_t;
    using HotkeyRef = std::uint64_t;

    virtual ~HotkeyService() = default;

    /// Installs `handler`; on success stores its reference in `ref`, else leaves `ref` alone.
    virtual HotkeyStatus installEventHandler(HotkeyEventHandler handler, HandlerRef& ref) = 0;
    /// Registers `key` (Qt's Meta modifier is the Super key) system-wide; on success stores the
    /// reference in `ref`, else leaves it alone. A key that another program holds fails.
    virtual HotkeyStatus registerHotkey(QKeyCombination key, HotkeyId id, HotkeyRef& ref) = 0;
    virtual HotkeyStatus unregisterHotkey(HotkeyRef ref) = 0;
    virtual HotkeyStatus removeEventHandler(HandlerRef ref) = 0;

    /// What a status other than 0 of this layer means.
    virtual HotkeyFailure failureOf(HotkeyStatus status) const = 0;
    /// `key` as this window system's keyboards name it (the Meta modifier is "Super" on X11).
    virtual QString keyName(QKeyCombination key) const = 0;
};

/// The common "Super+E" form of `key`: the modifiers in the order Ctrl, Alt, Shift, then
/// `metaName`, and the key's own name.
QString hotkeyName(QKeyCombination key, const QString& metaName);

}  // namespace platform
