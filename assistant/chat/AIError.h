// Why a chat request failed.
#pragma once

#include <QString>

#include <optional>

namespace assistant {

/// The failures the chat client raises itself, each with the text shown for it.
class AIError {
public:
    enum class Kind {
        httpError,             // a status other than 200, with the body or the service's message
        invalidResponse,       // the answer was no HTTP response
        interimResponse,       // only an interim (1xx) status could be read; the answer after it was lost
        streamError,           // the event stream carried an error object and no answer text
        notAnEventStream,      // a good status whose body was no event stream and carried no answer text
        bodyNotText,           // a body that carried no answer text was no UTF-8 text (binary, doubly compressed)
        eventCutShort,         // the stream ended in the middle of its one event, before any text
        invalidBaseURL,        // the base URL forms no URL
        unsupportedURLScheme,  // the base URL is neither http nor https
        invalidAPIKey,         // the key holds control characters and cannot go into a header
        lineTooLong,           // one line of the event stream ran past its cap
        answerTooLong,         // the answer and reasoning texts ran past their cap
        noTextTooLong,         // the event stream ran past its cap of bytes without any text
        modelListTooLarge,     // the model list ran past its cap
        modelListTooDeep,      // the model list nests too deep to be read
    };

    static AIError httpError(int statusCode, QString message) {
        return {Kind::httpError, statusCode, std::move(message)};
    }
    static AIError invalidResponse() { return {Kind::invalidResponse, 0, {}}; }
    static AIError interimResponse(int statusCode) { return {Kind::interimResponse, statusCode, {}}; }
    static AIError streamError(QString message) { return {Kind::streamError, 0, std::move(message)}; }
    static AIError notAnEventStream(QString message) { return {Kind::notAnEventStream, 0, std::move(message)}; }
    static AIError bodyNotText() { return {Kind::bodyNotText, 0, {}}; }
    static AIError eventCutShort() { return {Kind::eventCutShort, 0, {}}; }
    static AIError invalidBaseURL() { return {Kind::invalidBaseURL, 0, {}}; }
    static AIError unsupportedURLScheme() { return {Kind::unsupportedURLScheme, 0, {}}; }
    static AIError invalidAPIKey() { return {Kind::invalidAPIKey, 0, {}}; }
    static AIError lineTooLong() { return {Kind::lineTooLong, 0, {}}; }
    static AIError answerTooLong() { return {Kind::answerTooLong, 0, {}}; }
    static AIError noTextTooLong() { return {Kind::noTextTooLong, 0, {}}; }
    static AIError modelListTooLarge() { return {Kind::modelListTooLarge, 0, {}}; }
    static AIError modelListTooDeep() { return {Kind::modelListTooDeep, 0, {}}; }

    Kind kind() const { return kind_; }
    int statusCode() const { return statusCode_; }
    const QString& message() const { return message_; }

    /// "HTTP <code>: <message>", "Invalid response from server.", what an interim status kept from
    /// being read, the stream's own message, what a body that was no stream said, a sentence saying
    /// that the body was no text or that its event broke off (never the bytes themselves), a
    /// sentence on what to fix in the settings (never quoting the key), or which cap the stream or
    /// the model list ran past.
    QString errorDescription() const;

    friend bool operator==(const AIError&, const AIError&) = default;

private:
    AIError(Kind kind, int statusCode, QString message)
        : kind_(kind), statusCode_(statusCode), message_(std::move(message)) {}

    Kind kind_;
    int statusCode_;
    QString message_;
};

/// Any failure of a request (a chat request or a model-list fetch): one of ours, the network
/// layer's, a body that is not JSON, or a cancellation (which is never shown).
class RequestFailure {
public:
    enum class Kind { service, transport, decoding, cancelled };

    RequestFailure(AIError error) : kind_(Kind::service), error_(std::move(error)) {}
    static RequestFailure transport(QString description) { return {Kind::transport, std::move(description)}; }
    static RequestFailure decoding(QString description) { return {Kind::decoding, std::move(description)}; }
    static RequestFailure cancelled() { return {Kind::cancelled, QStringLiteral("cancelled")}; }

    Kind kind() const { return kind_; }
    bool isCancellation() const { return kind_ == Kind::cancelled; }
    /// The AIError of a `service` failure.
    const std::optional<AIError>& aiError() const { return error_; }
    /// The text to show.
    QString localizedDescription() const { return error_ ? error_->errorDescription() : description_; }

    friend bool operator==(const RequestFailure&, const RequestFailure&) = default;

private:
    RequestFailure(Kind kind, QString description) : kind_(kind), description_(std::move(description)) {}

    Kind kind_;
    std::optional<AIError> error_;
    QString description_;
};

}  // namespace assistant
