/*
 * Converts a hot-key description to and from a JSON object with the keys keyCode, modifiers and
 * displayName. Writing keeps that key order and never throws. Reading parses without exceptions.
 * It takes the two numbers only when unsigned32 accepts them, so any malformed input gives nothing
 * rather than a partly filled config.
 */
#include "assistant/settings/HotkeyConfig.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace assistant {

namespace {

using Json = nlohmann::json;

std::optional<std::uint32_t> unsigned32(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    const double value = found->get<double>();
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max() || std::trunc(value) != value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

QByteArray HotkeyConfig::toJson() const {
    nlohmann::ordered_json json = {
        {"keyCode", keyCode}, {"modifiers", modifiers}, {"displayName", displayName.toStdString()}};
    // Indent -1 gives the compact form, and the replace handler makes dump substitute invalid
    // UTF-8 instead of throwing.
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<HotkeyConfig> HotkeyConfig::fromJson(const QByteArray& bytes) {
    // With exceptions off, bad bytes parse to a discarded value, which is no object and so yields
    // nothing.
    const Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return std::nullopt;
    const std::optional<std::uint32_t> keyCode = unsigned32(json, "keyCode");
    const std::optional<std::uint32_t> modifiers = unsigned32(json, "modifiers");
    auto displayName = json.find("displayName");
    if (!keyCode || !modifiers || displayName == json.end() || !displayName->is_string()) return std::nullopt;
    return HotkeyConfig{*keyCode, *modifiers, QString::fromStdString(displayName->get<std::string>())};
}

}  // namespace assistant
