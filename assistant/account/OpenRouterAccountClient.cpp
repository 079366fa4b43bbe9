#include "assistant/account/OpenRouterAccountClient.h"

#include "assistant/account/JsonNumberTexts.h"
#include "assistant/network/Http.h"
#include "assistant/network/JsonNesting.h"
#include "assistant/network/TransferEnd.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <optional>

namespace assistant {

namespace {

using Json = nlohmann::json;
using Error = OpenRouterAccountClientError;

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

/// What a transfer yields before its body is decoded.
using TransferOutcome = std::variant<HttpResponse, OpenRouterAccountFailure>;

QString normalizedBaseURL(const QString& baseURL) {
    QString text = baseURL.trimmed();
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    if (!text.endsWith(QLatin1String("/v1"))) text += QLatin1String("/v1");
    return text;
}

/// The URL of `path` under the base URL, when that is an http or https URL with a host.
std::optional<QUrl> requestURL(const QString& baseURL, const char* path) {
    std::variant<QUrl, http::URLProblem> url =
        http::requestURL(normalizedBaseURL(baseURL) + QLatin1Char('/') + QLatin1String(path), QUrl::TolerantMode);
    if (std::holds_alternative<http::URLProblem>(url)) return std::nullopt;
    return std::get<QUrl>(url);
}

int timeoutMSecs(double seconds) {
    if (!(seconds > 0)) return 1;
    const double msecs = std::ceil(seconds * 1000);
    return msecs < INT_MAX ? static_cast<int>(msecs) : INT_MAX;
}

TransferOutcome finishedOutcome(QNetworkReply& reply, const QByteArray& body, const QString& apiKey) {
    // The caller's cancellation never gets here (the reply is disconnected first).
    const http::TransferEnd end = http::transferEnd(reply);
    switch (end.kind) {
        case http::TransferEnd::Kind::timedOut: return Error::timedOut();
        case http::TransferEnd::Kind::failed:
            return Error::transport(OpenRouterAccountClient::redacted(end.error.value_or(QString()), apiKey));
        case http::TransferEnd::Kind::noResponse:
        case http::TransferEnd::Kind::interim: return Error::invalidResponse();
        case http::TransferEnd::Kind::response: break;
    }
    // A good status whose body then failed (a decompression guard, a broken encoding) gives no
    // account record; the errors Qt derives from other statuses leave the status to speak.
    if (end.error && end.status >= 200 && end.status <= 299) {
        return Error::transport(OpenRouterAccountClient::redacted(*end.error, apiKey));
    }
    return HttpResponse{end.status, body};
}

/// One account call: a transfer, or a failure found before anything was sent. Its outcome is
/// always handed over from the event loop, through a context that dies with the call.
class TransferCall final : public OpenRouterAccountCall {
public:
    using Finish = std::function<void(const TransferOutcome&)>;

    TransferCall(const Error& error, Finish finish) : finish_(std::move(finish)) { settle(error); }

    TransferCall(QNetworkReply* reply, QString apiKey, Finish finish)
        : reply_(reply), apiKey_(std::move(apiKey)), finish_(std::move(finish)) {
        QObject::connect(reply, &QNetworkReply::readyRead, &context_, [this] { readBody(); });
        http::whenOver(*reply, &context_, [this] { finished(); });
    }

    ~TransferCall() override { stopTransfer(); }

    void cancel() override {
        if (!finish_) return;
        stopTransfer();
        settle(OpenRouterAccountFailure::cancellation());
    }

private:
    void readBody() {
        if (!body_.readFrom(*reply_)) return;
        // Far too big for an account record: stop the transfer and let the body fail to decode.
        const std::optional<int> status = http::statusCode(*reply_);
        stopTransfer();
        if (status) {
            settle(HttpResponse{*status, {}});
        } else {
            settle(Error::invalidResponse());
        }
    }

    void finished() {
        readBody();
        if (!reply_) return;
        const TransferOutcome outcome = finishedOutcome(*reply_, body_.bytes(), apiKey_);
        stopTransfer();
        settle(outcome);
    }

    // Lets go of the reply without hearing from it again.
    void stopTransfer() {
        if (!reply_) return;
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(&context_);
        http::discardReply(*reply);
    }

    // Hands `outcome` over from the event loop; a later settle before that replaces it.
    void settle(TransferOutcome outcome) {
        const bool scheduled = outcome_.has_value();
        outcome_ = std::move(outcome);
        if (!scheduled) QTimer::singleShot(0, &context_, [this] { deliver(); });
    }

    void deliver() {
        const Finish finish = std::move(finish_);
        finish_ = nullptr;
        const TransferOutcome outcome = std::move(*outcome_);
        if (finish) finish(outcome);  // may destroy this call; nothing of it is used afterwards
    }

    QPointer<QNetworkReply> reply_;
    QString apiKey_;
    Finish finish_;
    http::CappedBody body_{OpenRouterAccountClient::kMaxBodyBytes};
    std::optional<TransferOutcome> outcome_;
    QObject context_;  // last, so that it goes first and takes the connections and the delivery along
};

/// The service's "error.message", redacted, or "Request failed" when the body has no such text.
Error statusError(const HttpResponse& response, const QString& apiKey) {
    return Error::httpStatus(response.status,
                             OpenRouterAccountClient::redacted(http::serviceErrorMessage(response.body), apiKey));
}

bool isSuccess(const HttpResponse& response) { return response.status >= 200 && response.status <= 299; }

/// The "data" object of a body, or nothing (also for a body nested too deep to be read).
std::optional<Json> dataObject(const QByteArray& body) {
    if (json::nestsDeeperThan(body)) return std::nullopt;
    const Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto data = json.find("data");
    if (data == json.end() || !data->is_object()) return std::nullopt;
    return *data;
}

/// Something for {"data": {"label": <text, null or absent>, ...}}; the label itself is not used.
std::optional<std::monostate> acceptedKey(const QByteArray& body) {
    const std::optional<Json> data = dataObject(body);
    if (!data) return std::nullopt;
    const auto label = data->find("label");
    if (label != data->end() && !label->is_null() && !label->is_string()) return std::nullopt;
    return std::monostate{};
}

/// total_credits - total_usage of {"data": {"total_credits": <number>, "total_usage": <number>}},
/// read from the numbers' own digits.
std::optional<Decimal> availableCredit(const QByteArray& body) {
    if (!dataObject(body)) return std::nullopt;
    const std::optional<JsonNumberTexts> numbers =
        JsonNumberTexts::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                               {"/data/total_credits", "/data/total_usage"});
    if (!numbers) return std::nullopt;
    const std::optional<Decimal> credits = numbers->decimalAt("/data/total_credits");
    const std::optional<Decimal> usage = numbers->decimalAt("/data/total_usage");
    if (!credits || !usage) return std::nullopt;
    return *credits - *usage;
}

/// The record a transfer yields, read by `decode`, or why there is none.
template <typename Result, typename Record>
Result decodedResult(const TransferOutcome& outcome, const QString& apiKey,
                     std::optional<Record> (*decode)(const QByteArray&)) {
    if (const auto* failure = std::get_if<OpenRouterAccountFailure>(&outcome)) return *failure;
    const auto& response = std::get<HttpResponse>(outcome);
    if (!isSuccess(response)) return OpenRouterAccountFailure(statusError(response, apiKey));
    if (std::optional<Record> record = decode(response.body)) return *record;
    return OpenRouterAccountFailure(Error::invalidPayload());
}

std::unique_ptr<OpenRouterAccountCall> startTransfer(QNetworkAccessManager& session, double timeout, const char* path,
                                                     const QString& baseURL, const QString& apiKey,
                                                     TransferCall::Finish finish) {
    const std::optional<QUrl> url = requestURL(baseURL, path);
    if (!url) return std::make_unique<TransferCall>(Error::invalidURL(), std::move(finish));
    if (!http::isSendableKey(apiKey)) {
        return std::make_unique<TransferCall>(
            Error::transport(QString::fromUtf8("API Key 含有换行等控制字符，无法发送。")), std::move(finish));
    }
    QNetworkRequest request = http::authorizedRequest(*url, apiKey, timeoutMSecs(timeout));
    request.setRawHeader("Accept", "application/json");
    http::useHttp1(request);
    QNetworkReply* reply = session.get(request);
    http::sendRedirectedRequestsOnce(*reply);
    http::limitReadBuffer(*reply, OpenRouterAccountClient::kReadBufferBytes);
    return std::make_unique<TransferCall>(reply, apiKey, std::move(finish));
}

}  // namespace

OpenRouterAccountClient::OpenRouterAccountClient(QNetworkAccessManager& session, double timeout)
    : session_(session), timeout_(timeout) {}

std::optional<QUrl> OpenRouterAccountClient::keyCheckURL(const QString& baseURL) { return requestURL(baseURL, "key"); }

QString OpenRouterAccountClient::redacted(const QString& text, const QString& apiKey) {
    if (apiKey.isEmpty()) return text;
    return QString(text).replace(apiKey, QStringLiteral("[REDACTED]"), Qt::CaseSensitive);
}

std::unique_ptr<OpenRouterAccountCall> OpenRouterAccountClient::checkConnection(
    const QString& baseURL, const QString& apiKey, std::function<void(const ConnectionCheckResult&)> completion) {
    return startTransfer(session_, timeout_, "key", baseURL, apiKey,
                         [apiKey, completion = std::move(completion)](const TransferOutcome& outcome) {
                             completion(decodedResult<ConnectionCheckResult>(outcome, apiKey, &acceptedKey));
                         });
}

std::unique_ptr<OpenRouterAccountCall> OpenRouterAccountClient::fetchAvailableBalance(
    const QString& baseURL, const QString& apiKey, std::function<void(const BalanceResult&)> completion) {
    return startTransfer(session_, timeout_, "credits", baseURL, apiKey,
                         [apiKey, completion = std::move(completion)](const TransferOutcome& outcome) {
                             completion(decodedResult<BalanceResult>(outcome, apiKey, &availableCredit));
                         });
}

}  // namespace assistant
