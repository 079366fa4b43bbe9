/*
 * Maps the two enums to and from fixed raw strings and connects them to nlohmann::json through
 * to_json and from_json.
 */
#include "assistant/panel/PanelState.h"

#include <nlohmann/json.hpp>

namespace assistant {

namespace {

using Json = nlohmann::json;

template <typename Enum>
Enum decodeRawValue(const Json& json, std::optional<Enum> (*fromRawValue)(const QString&)) {
    // get<std::string> throws a json type error for a non-string value. An unknown string throws
    // other_error 501 carrying the offending value.
    const std::optional<Enum> value = fromRawValue(QString::fromStdString(json.get<std::string>()));
    if (!value) throw Json::other_error::create(501, "not one of the raw values", &json);
    return *value;
}

}  // namespace

QString rawValue(PanelPhase phase) {
    // Any value but promptList yields "response"; the enum has only those two values.
    return phase == PanelPhase::promptList ? QStringLiteral("promptList") : QStringLiteral("response");
}

QString rawValue(PinState state) {
    return state == PinState::unpinned ? QStringLiteral("unpinned") : QStringLiteral("pinned");
}

// Matching is exact and case-sensitive, with no trimming.
std::optional<PanelPhase> panelPhaseFromRawValue(const QString& rawValue) {
    if (rawValue == QLatin1String("promptList")) return PanelPhase::promptList;
    if (rawValue == QLatin1String("response")) return PanelPhase::response;
    return std::nullopt;
}

std::optional<PinState> pinStateFromRawValue(const QString& rawValue) {
    if (rawValue == QLatin1String("unpinned")) return PinState::unpinned;
    if (rawValue == QLatin1String("pinned")) return PinState::pinned;
    return std::nullopt;
}

void to_json(Json& json, PanelPhase phase) { json = rawValue(phase).toStdString(); }
void from_json(const Json& json, PanelPhase& phase) { phase = decodeRawValue(json, &panelPhaseFromRawValue); }
void to_json(Json& json, PinState state) { json = rawValue(state).toStdString(); }
void from_json(const Json& json, PinState& state) { state = decodeRawValue(json, &pinStateFromRawValue); }

}  // namespace assistant
