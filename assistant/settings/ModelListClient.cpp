/*
 * Fetches an endpoint's model list with an authorized GET and turns the reply into sorted ids or a
 * ModelListFailure. fetch checks the URL and the key first and reports their problems through a
 * zero-delay timer, so the completion still runs later. A sendable request streams its body into a
 * CappedBody sized by the status. A shared done flag lets the first of a full cap or finished
 * deliver the result, at most once.
 */
#include "assistant/settings/ModelListClient.h"

#include "assistant/network/Http.h"
#include "assistant/network/TransferEnd.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>

namespace assistant {

namespace {

using Json = nlohmann::json;

// Any non-object element empties the whole list, while objects without a string id are only
// skipped. A non-object top level or a missing "data" also gives an empty list, not a failure.
// Comparing UTF-8 bytes puts "Z" before "a".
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

ModelListFailure transferFailure(const http::TransferEnd& end) {
    if (end.kind == http::TransferEnd::Kind::timedOut) return ModelListFailure::transport(http::timeoutDescription());
    return ModelListFailure::transport(end.error.value_or(QString()));
}

ModelListResult modelListResult(const QNetworkReply& reply, const http::CappedBody& body) {
    const http::TransferEnd end = http::transferEnd(reply);
    using Kind = http::TransferEnd::Kind;
    // A noResponse end without an error is not a failure here; its body goes on to be parsed as a
    // list.
    if (end.kind == Kind::timedOut || end.kind == Kind::failed || (end.kind == Kind::noResponse && end.error)) {
        return transferFailure(end);
    }
    if (end.kind == Kind::response && end.status != 200) {
        return ModelListFailure::httpStatus(end.status, http::serviceErrorMessage(body.bytes()));
    }
    // This comes after the status check, so an oversized error body still reports its status with
    // the capped message.
    if (body.isOverflowing()) return ModelListFailure::tooLarge();
    // Also with a good status, a body that failed on its way (a decompression guard) is no list.
    if (end.error) return transferFailure(end);
    try {
        return modelIds(Json::parse(body.bytes().constBegin(), body.bytes().constEnd()));
    } catch (const Json::exception& error) {
        return ModelListFailure::decoding(QString::fromUtf8(error.what()));
    }
}

}  // namespace

void ModelListClient::fetch(const QString& baseURL, const QString& apiKey, QObject* context,
                            std::function<void(const ModelListResult&)> completion) const {
    auto deliverLater = [context, completion](ModelListFailure failure) {
        QTimer::singleShot(0, context, [completion, failure] { completion(failure); });
    };
    std::variant<QUrl, openai::SettingsProblem> url = openai::endpointURL(baseURL, QStringLiteral("/models"));
    if (const auto* problem = std::get_if<openai::SettingsProblem>(&url)) {
        return deliverLater(ModelListFailure::settingsProblem(*problem));
    }
    if (!http::isSendableKey(apiKey)) {
        return deliverLater(ModelListFailure::settingsProblem(openai::SettingsProblem::invalidAPIKey));
    }

    QNetworkReply* reply = session_->get(http::authorizedRequest(std::get<QUrl>(url), apiKey, kTimeoutMSecs));
    // The body is read as it comes, up to the cap of its kind: an error body is read no further
    // than the cap, a list past its cap is not read at all.
    auto body = std::make_shared<std::optional<http::CappedBody>>();
    auto done = std::make_shared<bool>(false);
    auto complete = [reply, body, done, completion] {
        if (*done) return;
        *done = true;
        // A reply that ended before any status or data has no body yet, so an empty zero-cap body
        // is parsed.
        const ModelListResult result = modelListResult(*reply, body->value_or(http::CappedBody(0)));
        // Disconnecting before the abort keeps the abort's own finished signal from calling read
        // or complete again.
        reply->disconnect();
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
        completion(result);
    };
    auto read = [reply, body, complete] {
        const std::optional<int> status = http::statusCode(*reply);
        if (!*body) {
            // Bytes wait in the reply until a status is known. The cap is chosen once: a 200, or a
            // finished reply without a status, gets the list cap; any other status gets the error
            // cap.
            if (!status && !reply->isFinished()) return;
            body->emplace(!status || *status == 200 ? kMaxListBytes : kMaxErrorBodyBytes);
        }
        // A true from readFrom completes at once, without waiting for finished.
        if ((*body)->readFrom(*reply)) complete();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, context, read);
    // finished first drains the remaining bytes. If that read has already completed, done turns
    // the second call into a no-op.
    QObject::connect(reply, &QNetworkReply::finished, context, [read, complete] {
        read();
        complete();
    });
    // When context goes first, the reply is aborted with its connections cut, so completion never
    // runs.
    QObject::connect(context, &QObject::destroyed, reply, [reply] {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    });
}

}  // namespace assistant
