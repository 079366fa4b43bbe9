#include "assistant/chat/AIService.h"

#include "assistant/chat/ChatStreamLine.h"
#include "assistant/chat/LineSplitter.h"
#include "assistant/chat/ReadableText.h"
#include "assistant/chat/WholeCompletion.h"
#include "assistant/network/Http.h"
#include "assistant/network/OpenAIEndpoint.h"
#include "assistant/network/TransferEnd.h"
#include "platform/ConsoleLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace assistant {

namespace {

using Json = nlohmann::json;

AIError settingsError(openai::SettingsProblem problem) {
    switch (problem) {
        case openai::SettingsProblem::invalidBaseURL: return AIError::invalidBaseURL();
        case openai::SettingsProblem::unsupportedURLScheme: return AIError::unsupportedURLScheme();
        case openai::SettingsProblem::invalidAPIKey: return AIError::invalidAPIKey();
    }
    return AIError::invalidBaseURL();
}

/// True when the reply names a type for its body other than an event stream.
bool namesOtherContentType(const QNetworkReply& reply) {
    const QByteArray type = reply.rawHeader("Content-Type");
    if (type.isEmpty()) return false;
    return type.split(';').front().trimmed().compare("text/event-stream", Qt::CaseInsensitive) != 0;
}

/// The failure of a status other than 200: the body's lines joined, or a sentence when it is no text.
AIError statusError(int status, const QByteArray& body) {
    if (!isReadableText(body)) return AIError::httpError(status, AIError::bodyNotText().errorDescription());
    return AIError::httpError(status, QString::fromUtf8(joinLines(body)));
}

/// The failure of a transfer that ended with a network failure or an error of its own.
RequestFailure transferFailure(const http::TransferEnd& end) {
    if (end.kind == http::TransferEnd::Kind::timedOut) return RequestFailure::transport(http::timeoutDescription());
    return RequestFailure::transport(end.error.value_or(QString()));
}

QByteArray chatBody(const QString& model, const QString& systemPrompt, const QString& userContent,
                    bool enableReasoning) {
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    if (!systemPrompt.isEmpty()) {
        messages.push_back({{"role", "system"}, {"content", systemPrompt.toStdString()}});
    }
    messages.push_back({{"role", "user"}, {"content", userContent.toStdString()}});
    nlohmann::ordered_json body = {{"model", model.toStdString()}, {"messages", messages}, {"stream", true}};
    if (enableReasoning) {
        body["include_reasoning"] = true;
        body["reasoning"] = {{"effort", "medium"}};
    }
    return QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

struct AIService::Request {
    QString baseURL;
    QString apiKey;
    QString model;
    bool enableReasoning = false;
    QString systemPrompt;
    QString userContent;
};

struct AIService::Stream {
    LineSplitter lines{kMaxStreamLineBytes};
    std::optional<int> status;
    bool reasoningSeen = false;
    bool answerSeen = false;
    /// Answer or reasoning text came: the reply is an event stream, whatever else it holds.
    bool textSeen() const { return answerSeen || reasoningSeen; }
    /// Bytes read since the last answer or reasoning text.
    qsizetype bytesWithoutText = 0;
    bool ended = false;
    /// A read of what is left is queued for the next turn of the event loop.
    bool readQueued = false;
    /// The transfer is over; the stream ends once its bytes are read.
    bool finishPending = false;
    std::optional<QString> errorMessage;  // of an error object in the stream
    http::CappedBody errorBody{kMaxErrorBodyBytes};
    /// The reply named another type for its body than an event stream.
    bool otherContentType = false;
    /// A line that is no part of an event stream came.
    bool strayLineSeen = false;
    /// The last line that was not blank held an event that broke off (ChatStreamLine::isCutShort).
    bool lastEventCutShort = false;
    /// The body's first bytes until answer text comes, to read a completion sent whole or to say what
    /// a body that was no stream held. Up to the longest line: a completion on one line is no longer.
    QByteArray start;
};

AIService::AIService(QNetworkAccessManager& session, QObject* parent) : QObject(parent), session_(session) {}

AIService::AIService(QNetworkAccessManager& session, int timeoutMSecs, QObject* parent)
    : QObject(parent), session_(session), timeoutMSecs_(timeoutMSecs) {}

AIService::~AIService() {
    ++generation_;
    releaseReply();
}

// --- Properties ---

void AIService::setResponseText(const QString& value) {
    responseText_ = value;
    emit responseTextChanged();
}

void AIService::setReasoningText(const QString& value) {
    reasoningText_ = value;
    emit reasoningTextChanged();
}

void AIService::appendResponseText(const QString& fragment) {
    responseText_ += fragment;
    emit responseTextChanged();
}

void AIService::appendReasoningText(const QString& fragment) {
    reasoningText_ += fragment;
    emit reasoningTextChanged();
}

void AIService::setIsLoading(bool value) {
    isLoading_ = value;
    emit isLoadingChanged();
}

void AIService::setIsReasoning(bool value) {
    isReasoning_ = value;
    emit isReasoningChanged();
}

void AIService::setErrorMessage(const std::optional<QString>& value) {
    errorMessage_ = value;
    emit errorMessageChanged();
}

// --- Requests ---

void AIService::sendRequest(const ChatSettings& settings, const QString& systemPrompt, const QString& userContent) {
    if (settings.apiKey.isEmpty()) {
        keepsPartialAnswer_ = false;  // the texts shown are of an earlier request
        setErrorMessage(QString::fromUtf8(kMissingKeyMessage));
        return;
    }
    cancel();
    keepsPartialAnswer_ = false;
    setResponseText(QString());
    setReasoningText(QString());
    setErrorMessage(std::nullopt);
    setIsLoading(true);
    setIsReasoning(false);

    // The request keeps its settings if the caller's change afterwards.
    Request request{settings.baseURL,         settings.apiKey, settings.model,
                    settings.enableReasoning, systemPrompt,    userContent};
    const quint64 generation = ++generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, request] {
            if (isCurrent(generation)) start(generation, request);
        },
        Qt::QueuedConnection);
}

AIService::HeldRequest AIService::holdForSettings() {
    cancel();
    setResponseText(QString());
    setReasoningText(QString());
    setErrorMessage(std::nullopt);
    setIsLoading(true);
    setIsReasoning(false);
    return ++generation_;
}

void AIService::sendHeldRequest(HeldRequest held, const ChatSettings& settings, const QString& systemPrompt,
                                const QString& userContent) {
    if (!isCurrent(held)) return;
    setIsLoading(false);
    sendRequest(settings, systemPrompt, userContent);
}

void AIService::endHeldRequest(HeldRequest held, const QString& message) {
    if (!isCurrent(held)) return;
    ++generation_;  // a late sendHeldRequest() finds it dropped
    keepsPartialAnswer_ = false;
    setErrorMessage(message);
    setIsLoading(false);
    setIsReasoning(false);
}

void AIService::cancel() {
    ++generation_;  // whatever the old request still delivers is dropped
    releaseReply();
    setIsLoading(false);
    setIsReasoning(false);
}

void AIService::releaseReply() {
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    http::discardReply(*reply);
}

std::variant<QUrl, AIError> AIService::endpointURL(const QString& baseURL, const QString& path) {
    std::variant<QUrl, openai::SettingsProblem> url = openai::endpointURL(baseURL, path);
    if (const auto* problem = std::get_if<openai::SettingsProblem>(&url)) return settingsError(*problem);
    return std::get<QUrl>(url);
}

void AIService::start(quint64 generation, const Request& request) {
    std::variant<QUrl, AIError> url = endpointURL(request.baseURL, QStringLiteral("/chat/completions"));
    if (const AIError* error = std::get_if<AIError>(&url)) return fail(generation, *error);
    if (!http::isSendableKey(request.apiKey)) return fail(generation, AIError::invalidAPIKey());

    QNetworkRequest networkRequest = http::authorizedRequest(std::get<QUrl>(url), request.apiKey, timeoutMSecs_);
    networkRequest.setRawHeader("Content-Type", "application/json");
    http::useHttp1(networkRequest);
    platform::logLine(QStringLiteral("[zarvo] Chat request: reasoning=") +
                      (request.enableReasoning ? QStringLiteral("true") : QStringLiteral("false")) +
                      QStringLiteral(", model=") + request.model);

    stream_ = std::make_unique<Stream>();
    reply_ = session_.post(networkRequest,
                           chatBody(request.model, request.systemPrompt, request.userContent, request.enableReasoning));
    http::sendRedirectedRequestsOnce(*reply_);
    http::limitReadBuffer(*reply_, kReadBufferBytes);
    connect(reply_, &QNetworkReply::readyRead, this, [this, generation] { readAvailable(generation); });
    http::whenOver(*reply_, this, [this, generation] { finished(generation); });
}

void AIService::readAvailable(quint64 generation) {
    if (!isCurrent(generation) || !reply_) return;
    Stream& stream = *stream_;
    if (!stream.status) {
        stream.status = http::statusCode(*reply_);
        if (!stream.status) return;  // leave the bytes in the reply until the status is known
        stream.otherContentType = namesOtherContentType(*reply_);
    }

    if (*stream.status != 200) {
        if (stream.errorBody.readFrom(*reply_)) {
            const int status = *stream.status;
            const QByteArray body = stream.errorBody.bytes();
            releaseReply();
            fail(generation, statusError(status, body));
        }
        return;
    }
    if (!reply_->isOpen()) return;  // aborted (a time-out): nothing more to read
    const QByteArray chunk = reply_->read(kReadChunkBytes);
    stream.bytesWithoutText += chunk.size();
    const qsizetype startRoom = kMaxStreamLineBytes - stream.start.size();
    if (startRoom > 0 && !stream.textSeen()) stream.start += chunk.first(std::min(chunk.size(), startRoom));
    const QList<QByteArray> lines = stream.lines.feed(chunk);
    for (const QByteArray& line : lines) {
        handleLine(generation, line);
        if (!isCurrent(generation) || stream.ended) return;
    }
    if (stream.lines.isOverflowing()) {
        releaseReply();
        fail(generation, AIError::lineTooLong());
        return;
    }
    if (stream.bytesWithoutText > kMaxBytesWithoutText) {
        releaseReply();
        fail(generation, AIError::noTextTooLong());
        return;
    }
    if (!reply_) return;
    if (reply_->bytesAvailable() > 0) {
        if (!stream.readQueued) {
            stream.readQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (!isCurrent(generation) || !stream_) return;
                    stream_->readQueued = false;
                    readAvailable(generation);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    if (std::exchange(stream.finishPending, false)) finished(generation);
}

void AIService::finished(quint64 generation) {
    if (!isCurrent(generation) || !reply_) return;
    if (stream_->status == 200 && reply_->bytesAvailable() > 0) {
        // Read the rest turn by turn first; the last read ends the stream.
        stream_->finishPending = true;
        if (!stream_->readQueued) readAvailable(generation);
        return;
    }
    readAvailable(generation);
    if (!isCurrent(generation) || !reply_ || stream_->ended) return;

    QNetworkReply* reply = reply_;
    const http::TransferEnd end = http::transferEnd(*reply);
    if (end.kind == http::TransferEnd::Kind::interim) {
        releaseReply();
        return fail(generation, AIError::interimResponse(end.status));
    }
    if (end.kind != http::TransferEnd::Kind::response) {
        const RequestFailure failure = end.kind == http::TransferEnd::Kind::noResponse && !end.error
                                           ? RequestFailure(AIError::invalidResponse())
                                           : transferFailure(end);
        releaseReply();
        return fail(generation, failure);
    }
    if (end.status != 200) {
        stream_->errorBody.readFrom(*reply);
        const QByteArray body = stream_->errorBody.bytes();
        releaseReply();
        return fail(generation, statusError(end.status, body));
    }
    // A body that failed after a good status (a decompression guard, a broken encoding) is no
    // complete answer, whatever arrived of it.
    if (end.error) {
        releaseReply();
        return fail(generation, transferFailure(end));
    }
    releaseReply();
    if (std::optional<QByteArray> last = stream_->lines.finish()) {
        handleLine(generation, *last);
        if (!isCurrent(generation) || stream_->ended) return;
    }
    endStream(generation);
}

void AIService::handleLine(quint64 generation, QByteArrayView line) {
    const ChatStreamLine event = ChatStreamLine::parse(line);
    Stream& stream = *stream_;
    if (!line.isEmpty()) stream.lastEventCutShort = event.isCutShort;
    if (event.isDone) return endStream(generation);
    if (event.errorMessage && !stream.errorMessage) stream.errorMessage = event.errorMessage;
    stream.strayLineSeen = stream.strayLineSeen || event.isStray;
    receive(generation, event.reasoning, event.content);
}

bool AIService::receive(quint64 generation, const QString& reasoning, const QString& content) {
    Stream& stream = *stream_;
    if (responseText_.size() + reasoningText_.size() + reasoning.size() + content.size() > kMaxAnswerLength) {
        releaseReply();
        fail(generation, AIError::answerTooLong());
        return false;
    }

    if (!reasoning.isEmpty() || !content.isEmpty()) stream.bytesWithoutText = 0;
    if (!reasoning.isEmpty()) {
        if (!stream.reasoningSeen) {
            setIsReasoning(true);
            if (!isCurrent(generation)) return false;
        }
        appendReasoningText(reasoning);
        if (!isCurrent(generation)) return false;
        stream.reasoningSeen = true;
    }
    if (!content.isEmpty()) {
        if (stream.reasoningSeen) {
            setIsReasoning(false);
            if (!isCurrent(generation)) return false;
        }
        stream.answerSeen = true;
        appendResponseText(content);
        if (!isCurrent(generation)) return false;
    }
    return true;
}

void AIService::endStream(quint64 generation) {
    stream_->ended = true;
    releaseReply();
    // A stream that carried an error object failed, whether or not answer text came before it:
    // the text stays, with the error under it.
    if (stream_->errorMessage) return fail(generation, AIError::streamError(*stream_->errorMessage));
    if (!stream_->textSeen()) {
        // A server that ignored the stream switch sent its completion whole: that is the answer.
        if (const std::optional<WholeCompletion> completion = WholeCompletion::parse(stream_->start)) {
            if (!receive(generation, completion->reasoning, completion->content)) return;
        } else if (const std::optional<AIError> error = failureWithoutText()) {
            return fail(generation, *error);
        }
    }
    setIsReasoning(false);
    if (!isCurrent(generation)) return;
    setIsLoading(false);
}

std::optional<AIError> AIService::failureWithoutText() const {
    const Stream& stream = *stream_;
    if (stream.lastEventCutShort) return AIError::eventCutShort();
    if (!stream.otherContentType && !stream.strayLineSeen) return std::nullopt;
    std::optional<QString> message = http::serviceMessage(stream.start);
    if (!message || message->isEmpty()) {
        if (!isReadableText(stream.start)) return AIError::bodyNotText();
        message = QString::fromUtf8(joinLines(stream.start, "\n")).trimmed().left(kMaxBodyStartLength);
    }
    if (message->isEmpty()) return AIError::invalidResponse();
    return AIError::notAnEventStream(*message);
}

void AIService::fail(quint64 generation, const RequestFailure& failure) {
    if (!isCurrent(generation)) return;
    if (stream_) stream_->ended = true;
    if (failure.isCancellation()) return;
    keepsPartialAnswer_ = !responseText_.isEmpty();
    setErrorMessage(failure.localizedDescription());
    if (!isCurrent(generation)) return;
    setIsLoading(false);
    if (!isCurrent(generation)) return;
    setIsReasoning(false);
}

}  // namespace assistant
