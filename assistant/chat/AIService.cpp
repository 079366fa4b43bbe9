#include "assistant/chat/AIService.h"

#include "assistant/chat/ChatStreamLine.h"
#include "assistant/chat/LineSplitter.h"
#include "assistant/network/Http.h"
#include "assistant/settings/SettingsManager.h"
#include "platform/ConsoleLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <utility>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace assistant {

namespace {

using Json = nlohmann::json;

constexpr int kModelListTimeoutMSecs = 10'000;

RequestFailure transportFailure(const QNetworkReply& reply) {
    if (http::isTimeout(reply.error())) return RequestFailure::transport(http::timeoutDescription());
    return RequestFailure::transport(http::errorDescription(reply));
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
    /// Bytes read since the last answer or reasoning text.
    qsizetype bytesWithoutText = 0;
    bool ended = false;
    /// A read of what is left is queued for the next turn of the event loop.
    bool readQueued = false;
    /// The transfer is over; the stream ends once its bytes are read.
    bool finishPending = false;
    std::optional<QString> errorMessage;  // of an error object in the stream
    http::CappedBody errorBody{kMaxErrorBodyBytes};
};

AIService::AIService(QNetworkAccessManager& session, SettingsManager& settings, QObject* parent)
    : QObject(parent), session_(session), settings_(settings) {}

AIService::AIService(QNetworkAccessManager& session, SettingsManager& settings, int timeoutMSecs, QObject* parent)
    : QObject(parent), session_(session), settings_(settings), timeoutMSecs_(timeoutMSecs) {}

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

void AIService::sendRequest(const QString& systemPrompt, const QString& userContent) {
    if (!settings_.isApiKeyLoaded()) {
        // The keyring has not answered yet: the request waits for the key, loading meanwhile, and
        // then starts (or finds no key) as it would have at once.
        cancel();
        setResponseText(QString());
        setReasoningText(QString());
        setErrorMessage(std::nullopt);
        setIsLoading(true);
        setIsReasoning(false);
        const quint64 generation = ++generation_;
        connect(
            &settings_, &SettingsManager::apiKeyLoaded, this,
            [this, generation, systemPrompt, userContent] {
                if (!isCurrent(generation)) return;
                setIsLoading(false);
                sendRequest(systemPrompt, userContent);
            },
            Qt::SingleShotConnection);
        return;
    }
    if (settings_.apiKey().isEmpty()) {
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

    // The settings are taken here, on the main thread; the request keeps them if they change.
    Request request{settings_.apiBaseURL(), settings_.apiKey(), settings_.modelName(),
                    settings_.enableReasoning(), systemPrompt, userContent};
    const quint64 generation = ++generation_;
    QMetaObject::invokeMethod(
        this, [this, generation, request] { if (isCurrent(generation)) start(generation, request); },
        Qt::QueuedConnection);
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
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
}

QString AIService::normalizedBaseURL(const QString& baseURL) {
    qsizetype begin = 0;
    qsizetype end = baseURL.size();
    while (begin < end && baseURL[begin] == u'/') ++begin;
    while (end > begin && baseURL[end - 1] == u'/') --end;
    QString text = baseURL.sliced(begin, end - begin);
    if (!text.endsWith(QStringLiteral("/v1"))) text += QStringLiteral("/v1");
    return text;
}

std::variant<QUrl, AIError> AIService::endpointURL(const QString& baseURL, const QString& path) {
    std::variant<QUrl, http::URLProblem> url = http::requestURL(normalizedBaseURL(baseURL) + path, QUrl::StrictMode);
    if (const http::URLProblem* problem = std::get_if<http::URLProblem>(&url)) {
        return *problem == http::URLProblem::unsupportedScheme ? AIError::unsupportedURLScheme()
                                                               : AIError::invalidBaseURL();
    }
    return std::get<QUrl>(url);
}

void AIService::start(quint64 generation, const Request& request) {
    std::variant<QUrl, AIError> url = endpointURL(request.baseURL, QStringLiteral("/chat/completions"));
    if (const AIError* error = std::get_if<AIError>(&url)) return fail(generation, *error);
    if (!http::isSendableKey(request.apiKey)) return fail(generation, AIError::invalidAPIKey());

    QNetworkRequest networkRequest = http::authorizedRequest(std::get<QUrl>(url), request.apiKey, timeoutMSecs_);
    networkRequest.setRawHeader("Content-Type", "application/json");
    platform::logLine(QStringLiteral("[zarvo] Chat request: reasoning=") +
                      (request.enableReasoning ? QStringLiteral("true") : QStringLiteral("false")) +
                      QStringLiteral(", model=") + request.model);

    stream_ = std::make_unique<Stream>();
    reply_ = session_.post(networkRequest,
                           chatBody(request.model, request.systemPrompt, request.userContent, request.enableReasoning));
    reply_->setReadBufferSize(kReadBufferBytes);
    connect(reply_, &QNetworkReply::readyRead, this, [this, generation] { readAvailable(generation); });
    connect(reply_, &QNetworkReply::finished, this, [this, generation] { finished(generation); });
}

void AIService::readAvailable(quint64 generation) {
    if (!isCurrent(generation) || !reply_) return;
    Stream& stream = *stream_;
    if (!stream.status) stream.status = http::statusCode(*reply_);
    if (!stream.status) return;  // leave the bytes in the reply until the status is known

    if (*stream.status != 200) {
        if (stream.errorBody.readFrom(*reply_)) {
            const int status = *stream.status;
            const QByteArray body = stream.errorBody.bytes();
            releaseReply();
            fail(generation, AIError::httpError(status, QString::fromUtf8(joinLines(body))));
        }
        return;
    }
    if (!reply_->isOpen()) return;  // aborted (a time-out): nothing more to read
    const QByteArray chunk = reply_->read(kReadChunkBytes);
    stream.bytesWithoutText += chunk.size();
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
    const QNetworkReply::NetworkError error = reply->error();
    const std::optional<int> status = stream_->status ? stream_->status : http::statusCode(*reply);
    if (!status || http::isTransportError(error)) {
        const RequestFailure failure = error != QNetworkReply::NoError ? transportFailure(*reply)
                                                                       : RequestFailure(AIError::invalidResponse());
        releaseReply();
        return fail(generation, failure);
    }
    if (*status != 200) {
        stream_->errorBody.readFrom(*reply);
        const QByteArray body = stream_->errorBody.bytes();
        releaseReply();
        return fail(generation, AIError::httpError(*status, QString::fromUtf8(joinLines(body))));
    }
    // A body that failed after a good status (a decompression guard, a broken encoding) is no
    // complete answer, whatever arrived of it.
    if (error != QNetworkReply::NoError) {
        const RequestFailure failure = transportFailure(*reply);
        releaseReply();
        return fail(generation, failure);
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
    if (event.isDone) return endStream(generation);
    Stream& stream = *stream_;
    if (event.errorMessage && !stream.errorMessage) stream.errorMessage = event.errorMessage;
    if (responseText_.size() + reasoningText_.size() + event.reasoning.size() + event.content.size() >
        kMaxAnswerLength) {
        releaseReply();
        return fail(generation, AIError::answerTooLong());
    }

    if (!event.reasoning.isEmpty() || !event.content.isEmpty()) stream.bytesWithoutText = 0;
    if (!event.reasoning.isEmpty()) {
        if (!stream.reasoningSeen) {
            setIsReasoning(true);
            if (!isCurrent(generation)) return;
        }
        appendReasoningText(event.reasoning);
        if (!isCurrent(generation)) return;
        stream.reasoningSeen = true;
    }
    if (!event.content.isEmpty()) {
        if (stream.reasoningSeen) {
            setIsReasoning(false);
            if (!isCurrent(generation)) return;
        }
        stream.answerSeen = true;
        appendResponseText(event.content);
    }
}

void AIService::endStream(quint64 generation) {
    stream_->ended = true;
    releaseReply();
    // A stream that carried an error object failed, whether or not answer text came before it:
    // the text stays, with the error under it.
    if (stream_->errorMessage) return fail(generation, AIError::streamError(*stream_->errorMessage));
    setIsReasoning(false);
    if (!isCurrent(generation)) return;
    setIsLoading(false);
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

// --- Model list ---

namespace {

QStringList modelIds(const Json& json) {
    QStringList ids;
    if (!json.is_object()) return ids;
    auto data = json.find("data");
    if (data == json.end() || !data->is_array()) return ids;
    for (const Json& element : *data) {
        if (!element.is_object()) return {};
    }
    for (const Json& element : *data) {
        auto id = element.find("id");
        if (id != element.end() && id->is_string()) ids.append(QString::fromStdString(id->get<std::string>()));
    }
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return ids;
}

ModelListResult modelListResult(QNetworkReply* reply, const http::CappedBody& body) {
    const std::optional<int> status = http::statusCode(*reply);
    if (http::isTransportError(reply->error()) || (!status && reply->error() != QNetworkReply::NoError)) {
        return transportFailure(*reply);
    }
    if (status && *status != 200) {
        return RequestFailure(AIError::httpError(*status, http::serviceErrorMessage(body.bytes())));
    }
    if (body.isOverflowing()) return RequestFailure(AIError::modelListTooLarge());
    // Also with a good status, a body that failed on its way (a decompression guard) is no list.
    if (reply->error() != QNetworkReply::NoError) return transportFailure(*reply);
    try {
        return modelIds(Json::parse(body.bytes().constBegin(), body.bytes().constEnd()));
    } catch (const Json::exception& error) {
        return RequestFailure::decoding(QString::fromUtf8(error.what()));
    }
}

}  // namespace

void AIService::fetchModels(QNetworkAccessManager& session, const QString& baseURL, const QString& apiKey,
                            QObject* context, std::function<void(const ModelListResult&)> completion) {
    auto deliverLater = [context, completion](RequestFailure failure) {
        QTimer::singleShot(0, context, [completion, failure] { completion(failure); });
    };
    std::variant<QUrl, AIError> url = endpointURL(baseURL, QStringLiteral("/models"));
    if (const AIError* error = std::get_if<AIError>(&url)) return deliverLater(*error);
    if (!http::isSendableKey(apiKey)) return deliverLater(AIError::invalidAPIKey());

    QNetworkReply* reply = session.get(http::authorizedRequest(std::get<QUrl>(url), apiKey, kModelListTimeoutMSecs));
    // The body is read as it comes, up to the cap of its kind: an error body is read no further
    // than the cap, a list past its cap is not read at all.
    auto body = std::make_shared<std::optional<http::CappedBody>>();
    auto done = std::make_shared<bool>(false);
    auto complete = [reply, body, done, completion] {
        if (*done) return;
        *done = true;
        const ModelListResult result = modelListResult(reply, body->value_or(http::CappedBody(0)));
        reply->disconnect();
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
        completion(result);
    };
    auto read = [reply, body, complete] {
        const std::optional<int> status = http::statusCode(*reply);
        if (!*body) {
            if (!status && !reply->isFinished()) return;
            body->emplace(!status || *status == 200 ? kMaxModelListBytes : kMaxErrorBodyBytes);
        }
        if ((*body)->readFrom(*reply)) complete();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, context, read);
    QObject::connect(reply, &QNetworkReply::finished, context, [read, complete] {
        read();
        complete();
    });
    QObject::connect(context, &QObject::destroyed, reply, [reply] {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    });
}

}  // namespace assistant
