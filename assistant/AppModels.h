// Small value types that the panels and the settings window share.
#pragma once

#include "assistant/Decimal.h"
#include "assistant/Timestamp.h"

#include <QByteArray>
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

/// The state of the OpenRouter key check.
class OpenRouterConnectionState {
public:
    enum class Kind { disconnected, idle, loading, connected };

    /// The check failed; `message` is the text shown.
    static OpenRouterConnectionState disconnected(QString message) { return {Kind::disconnected, std::move(message)}; }
    static OpenRouterConnectionState idle() { return {Kind::idle, {}}; }
    static OpenRouterConnectionState loading() { return {Kind::loading, {}}; }
    static OpenRouterConnectionState connected() { return {Kind::connected, {}}; }

    Kind kind() const { return kind_; }
    /// The message of `disconnected`; empty for the other kinds.
    const QString& message() const { return message_; }

    friend bool operator==(const OpenRouterConnectionState&, const OpenRouterConnectionState&) = default;

private:
    OpenRouterConnectionState(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    QString message_;
};

/// A remaining credit amount, when it was fetched and the endpoint-and-key scope it belongs to.
struct BalanceSnapshot {
    Decimal availableAmount;
    Timestamp updatedAt;
    QString scope;

    friend bool operator==(const BalanceSnapshot&, const BalanceSnapshot&) = default;

    /// {"availableAmount":<the exact decimal>,"updatedAt":<seconds since 2001>,"scope":"..."},
    /// compact, keys in that order. Nothing when the time is not finite (JSON has no number for it).
    std::optional<QByteArray> toJson() const;
    /// Nothing when the bytes are no JSON object, a key is missing, or a value has the wrong type
    /// or is not finite. The amount is read from the number's own text.
    static std::optional<BalanceSnapshot> fromJson(const QByteArray& json);
};

/// What the settings window's OpenRouter section shows.
struct OpenRouterAccountState {
    OpenRouterConnectionState connection = OpenRouterConnectionState::idle();
    std::optional<BalanceSnapshot> balance;
    /// True when `balance` is a cached snapshot shown after a refresh that failed.
    bool isStale = false;
    std::optional<QString> balanceErrorMessage;

    /// Idle, no balance, not stale, no message.
    static OpenRouterAccountState initial() { return {}; }

    friend bool operator==(const OpenRouterAccountState&, const OpenRouterAccountState&) = default;
};

}  // namespace assistant
