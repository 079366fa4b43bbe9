#include "assistant/network/TransferEnd.h"

#include "assistant/network/Http.h"

namespace assistant::http {

TransferEnd transferEnd(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (isTimeout(error)) return {TransferEnd::Kind::timedOut, 0, std::nullopt};
    if (isTransportError(error)) return {TransferEnd::Kind::failed, 0, errorDescription(reply)};
    std::optional<QString> description;
    if (error != QNetworkReply::NoError) description = errorDescription(reply);
    const std::optional<int> status = statusCode(reply);
    if (!status) return {TransferEnd::Kind::noResponse, 0, description};
    // Qt's HTTP/1.1 reader ends a reply at an interim status (103 Early Hints, say) as if it were
    // the last, and drops the response that follows it; only 100 Continue is passed over.
    if (*status >= 100 && *status <= 199) return {TransferEnd::Kind::interim, *status, description};
    return {TransferEnd::Kind::response, *status, description};
}

}  // namespace assistant::http
