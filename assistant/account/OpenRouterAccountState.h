// What the settings window's OpenRouter section shows: the key check, the balance and its age.
#pragma once

#include "assistant/account/Decimal.h"
#include "assistant/account/Timestamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace assistant {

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
