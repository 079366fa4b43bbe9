// What a floating panel shows and whether it is pinned, with their stored raw values.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace assistant {

/// What a floating panel shows.
enum class PanelPhase { promptList, response };

/// Whether a floating panel survives clicks in other applications.
enum class PinState { unpinned, pinned };

QString rawValue(PanelPhase phase);
QString rawValue(PinState state);
/// Nothing for any text but a raw value ("promptList", "response"; "unpinned", "pinned").
std::optional<PanelPhase> panelPhaseFromRawValue(const QString& rawValue);
std::optional<PinState> pinStateFromRawValue(const QString& rawValue);

/// Hashes of the raw value text.
inline size_t qHash(PanelPhase phase, size_t seed = 0) { return ::qHash(rawValue(phase), seed); }
inline size_t qHash(PinState state, size_t seed = 0) { return ::qHash(rawValue(state), seed); }

/// JSON coding as the raw value string; decoding any other value throws nlohmann::json::exception.
void to_json(nlohmann::json& json, PanelPhase phase);
void from_json(const nlohmann::json& json, PanelPhase& phase);
void to_json(nlohmann::json& json, PinState state);
void from_json(const nlohmann::json& json, PinState& state);

}  // namespace assistant
