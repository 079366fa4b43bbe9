#include "assistant/network/Http.h"

#include "assistant/network/JsonNesting.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <utility>

namespace assistant::http {

std::variant<QUrl, URLProblem> requestURL(const QString& text, QUrl::ParsingMode mode) {
    const QUrl url(text, mode);
    if (!url.isValid() || url.isRelative()) return URLProblem::invalid;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        return URLProblem::unsupportedScheme;
    }
    if (url.host().isEmpty()) return URLProblem::invalid;
    return url;
}

bool isSendableKey(const QString& apiKey) {
    return std::none_of(apiKey.begin(), apiKey.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QNetworkRequest authorizedRequest(const QUrl& url, const QString& apiKey, int timeoutMSecs) {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    request.setTransferTimeout(timeoutMSecs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

void useHttp1(QNetworkRequest& request) { request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false); }

void limitReadBuffer(QNetworkReply& reply, qint64 bytes) {
    reply.setReadBufferSize(bytes);
    // Queued behind the start of the request, which the reply queued when it was made, or behind
    // the request that follows a redirect, which starts afresh.
    const auto setLater = [&reply, bytes] {
        QMetaObject::invokeMethod(
            &reply, [&reply, bytes] { reply.setReadBufferSize(bytes); }, Qt::QueuedConnection);
    };
    setLater();
    QObject::connect(&reply, &QNetworkReply::redirected, &reply, setLater);
}

void sendRedirectedRequestsOnce(QNetworkReply& reply) {
    // What the reply tells the request it runs in Qt's network thread: start, stop, read more, the
    // body to send. When `redirected` is emitted, the next request is not made yet (Qt makes it on
    // a later turn of the event loop), so these reach only the request the redirect answered.
    static const char* const kToTheRequest[] = {"startHttpRequest()", "abortHttpRequest()",
                                                "readBufferSizeChanged(qint64)", "readBufferFreed(qint64)",
                                                "haveUploadData(qint64,QByteArray,bool,qint64)"};
    QObject::connect(&reply, &QNetworkReply::redirected, &reply, [&reply] {
        for (const char* signature : kToTheRequest) {
            const int index = reply.metaObject()->indexOfSignal(signature);
            if (index >= 0) QObject::disconnect(&reply, reply.metaObject()->method(index), nullptr, QMetaMethod());
        }
    });
}

void whenOver(QNetworkReply& reply, QObject* context, const std::function<void()>& end) {
    auto over = std::make_shared<bool>(false);
    const auto once = [over, end] {
        if (!std::exchange(*over, true)) end();
    };
    QObject::connect(&reply, &QNetworkReply::errorOccurred, context, once);
    QObject::connect(&reply, &QNetworkReply::finished, context, once);
}

void discardReply(QNetworkReply& reply) {
    if (!reply.isFinished() && reply.error() == QNetworkReply::NoError) reply.abort();
    reply.deleteLater();
}

std::optional<int> statusCode(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::nullopt;
    return status.toInt();
}

bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

bool isTimeout(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
}

QString errorDescription(const QNetworkReply& reply) {
    // Qt ends some sentences with the detail of the layer below, after a colon; an empty detail
    // leaves the colon at the end.
    QString text = reply.errorString().trimmed();
    while (text.endsWith(u':') || text.endsWith(QChar(0xFF1A))) text = text.chopped(1).trimmed();  // ':' and '：'
    return text;
}

QString timeoutDescription() {
    static const char kQtTimeout[] = "Network operation timed out";
    const QString translated = QCoreApplication::translate("QNativeSocketEngine", kQtTimeout);
    return translated == QLatin1String(kQtTimeout) ? QStringLiteral("The request timed out.") : translated;
}

QString undecodableDescription() {
    return QString::fromUtf8("The data couldn’t be read because it isn’t in the correct format.");
}

std::optional<QString> serviceMessage(const QByteArray& body) {
    if (json::nestsDeeperThan(body)) return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto error = json.find("error");
    if (error == json.end() || !error->is_object()) return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return std::nullopt;
    return QString::fromStdString(message->get<std::string>());
}

QString serviceErrorMessage(const QByteArray& body) {
    return serviceMessage(body).value_or(QStringLiteral("Request failed"));
}

bool CappedBody::readFrom(QNetworkReply& reply) {
    if (overflowing_ || !reply.isOpen()) return overflowing_;
    bytes_ += reply.read(cap_ + 1 - bytes_.size());
    if (bytes_.size() > cap_) {
        bytes_.truncate(cap_);
        overflowing_ = true;
    }
    return overflowing_;
}

}  // namespace assistant::http
