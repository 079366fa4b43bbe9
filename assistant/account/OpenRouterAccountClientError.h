// Why an OpenRouter account call failed, and the Chinese sentence the settings window shows for it.
#pragma once

#include <QString>

#include <optional>

namespace assistant {

/// The failures the account client raises. No description ever contains the API key: messages
/// that came from the service or the network layer are redacted before they are stored.
class OpenRouterAccountClientError {
public:
    enum class Kind { httpStatus, transport, invalidURL, invalidResponse, invalidPayload, timedOut };

    /// A status outside 200-299, with the service's error message or "Request failed".
    static OpenRouterAccountClientError httpStatus(int code, QString message) {
        return {Kind::httpStatus, code, std::move(message)};
    }
    /// The transfer failed; `message` is the network layer's description.
    static OpenRouterAccountClientError transport(QString message) { return {Kind::transport, 0, std::move(message)}; }
    static OpenRouterAccountClientError invalidURL() { return {Kind::invalidURL, 0, {}}; }
    static OpenRouterAccountClientError invalidResponse() { return {Kind::invalidResponse, 0, {}}; }
    static OpenRouterAccountClientError invalidPayload() { return {Kind::invalidPayload, 0, {}}; }
    static OpenRouterAccountClientError timedOut() { return {Kind::timedOut, 0, {}}; }

    Kind kind() const { return kind_; }
    /// The HTTP status of `httpStatus`; 0 otherwise.
    int code() const { return code_; }
    /// The message of `httpStatus` and `transport`; empty otherwise.
    const QString& message() const { return message_; }

    /// "OpenRouter 请求失败（HTTP 401）：…", "无法连接 OpenRouter：…", "OpenRouter API 地址无效。",
    /// "OpenRouter 返回了无效响应。", "OpenRouter 返回的数据格式无效。" or "连接 OpenRouter 超时。".
    QString errorDescription() const;

    friend bool operator==(const OpenRouterAccountClientError&, const OpenRouterAccountClientError&) = default;

private:
    OpenRouterAccountClientError(Kind kind, int code, QString message)
        : kind_(kind), code_(code), message_(std::move(message)) {}

    Kind kind_;
    int code_;
    QString message_;
};

/// How an account call ended without a result: the client's own error, a cancellation by the
/// caller (never shown), or any other failure of another implementation, with its description.
class OpenRouterAccountFailure {
public:
    OpenRouterAccountFailure(OpenRouterAccountClientError error) : error_(std::move(error)) {}
    static OpenRouterAccountFailure cancellation() { return OpenRouterAccountFailure(true, {}); }
    static OpenRouterAccountFailure other(QString description) {
        return OpenRouterAccountFailure(false, std::move(description));
    }

    bool isCancellation() const { return isCancellation_; }
    const std::optional<OpenRouterAccountClientError>& clientError() const { return error_; }
    /// The text to show: the client error's description, or the other failure's own.
    QString localizedDescription() const { return error_ ? error_->errorDescription() : description_; }

    friend bool operator==(const OpenRouterAccountFailure&, const OpenRouterAccountFailure&) = default;

private:
    OpenRouterAccountFailure(bool isCancellation, QString description)
        : isCancellation_(isCancellation), description_(std::move(description)) {}

    bool isCancellation_ = false;
    std::optional<OpenRouterAccountClientError> error_;
    QString description_;
};

}  // namespace assistant
