// AIService::fetchModels: the transfer on the calling thread; the list it brings is read on a
// thread of its own (ModelListDecoding.h).
#include "assistant/chat/AIService.h"

#include "assistant/chat/ModelListDecoding.h"
#include "assistant/network/Http.h"
#include "assistant/network/TransferEnd.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <optional>

namespace assistant {

namespace {

RequestFailure transferFailure(const http::TransferEnd& end) {
    if (end.kind == http::TransferEnd::Kind::timedOut) return RequestFailure::transport(http::timeoutDescription());
    return RequestFailure::transport(end.error.value_or(QString()));
}

/// The result a finished transfer gives by itself, or nothing when its body is a list to read.
std::optional<ModelListResult> transferResult(const QNetworkReply& reply, const http::CappedBody& body) {
    const http::TransferEnd end = http::transferEnd(reply);
    using Kind = http::TransferEnd::Kind;
    if (end.kind == Kind::timedOut || end.kind == Kind::failed || (end.kind == Kind::noResponse && end.error)) {
        return transferFailure(end);
    }
    if (end.kind == Kind::interim) return RequestFailure(AIError::interimResponse(end.status));
    if (end.kind == Kind::response && end.status != 200) {
        return RequestFailure(AIError::httpError(end.status, http::serviceErrorMessage(body.bytes())));
    }
    if (body.isOverflowing()) return RequestFailure(AIError::modelListTooLarge());
    // Also with a good status, a body that failed on its way (a decompression guard) is no list.
    if (end.error) return transferFailure(end);
    return std::nullopt;
}

}  // namespace

void AIService::fetchModels(QNetworkAccessManager& session, const QString& baseURL, const QString& apiKey,
                            QObject* context, std::function<void(const ModelListResult&)> completion) {
    auto deliverLater = [context, completion](const RequestFailure& failure) {
        QTimer::singleShot(0, context, [completion, failure] { completion(failure); });
    };
    std::variant<QUrl, AIError> url = endpointURL(baseURL, QStringLiteral("/models"));
    if (const AIError* error = std::get_if<AIError>(&url)) return deliverLater(*error);
    if (!http::isSendableKey(apiKey)) return deliverLater(AIError::invalidAPIKey());

    QNetworkRequest request = http::authorizedRequest(std::get<QUrl>(url), apiKey, kModelListTimeoutMSecs);
    http::useHttp1(request);
    QNetworkReply* reply = session.get(request);
    http::sendRedirectedRequestsOnce(*reply);
    http::limitReadBuffer(*reply, kReadBufferBytes);
    // The body is read as it comes, up to the cap of its kind: an error body is read no further
    // than the cap, a list past its cap is not read at all.
    auto body = std::make_shared<std::optional<http::CappedBody>>();
    auto done = std::make_shared<bool>(false);
    auto complete = [reply, body, done, context, completion] {
        if (*done) return;
        *done = true;
        const http::CappedBody received = body->value_or(http::CappedBody(0));
        const std::optional<ModelListResult> result = transferResult(*reply, received);
        reply->disconnect(context);
        http::discardReply(*reply);
        if (result) return completion(*result);
        decodeModelListInBackground(received.bytes(), context, completion);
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
    http::whenOver(*reply, context, [read, complete] {
        read();
        complete();
    });
    QObject::connect(context, &QObject::destroyed, reply, [reply, context] {
        reply->disconnect(context);
        http::discardReply(*reply);
    });
}

}  // namespace assistant
