// A stored description of a hot key. Loaded with the settings; the hot key itself is fixed.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace assistant {

struct HotkeyConfig {
    std::uint32_t keyCode = 49;      // the space bar
    std::uint32_t modifiers = 2048;  // the Option key
    QString displayName = QString::fromUtf8("⌥Space");

    friend bool operator==(const HotkeyConfig&, const HotkeyConfig&) = default;

    /// {"keyCode":49,"modifiers":2048,"displayName":"⌥Space"}.
    QByteArray toJson() const;
    /// Nothing unless all three keys are present with their types (the numbers whole and within
    /// 32 bits unsigned).
    static std::optional<HotkeyConfig> fromJson(const QByteArray& json);
};

}  // namespace assistant
