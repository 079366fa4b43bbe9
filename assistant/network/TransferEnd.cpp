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
    return {TransferEnd::Kind::response, *status, description};
}

}  // namespace assistant::http
