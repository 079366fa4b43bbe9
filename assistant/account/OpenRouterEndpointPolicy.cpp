/*
 * Parses the URL, lowercases its ASCII-encoded host and accepts an exact match or a dot-preceded
 * suffix, so api.openrouter.ai passes and xopenrouter.ai fails.
 */
#include "assistant/account/OpenRouterEndpointPolicy.h"

#include <QUrl>

namespace assistant::OpenRouterEndpointPolicy {

bool isOpenRouter(const QString& baseURL, const QString& serviceHost) {
    const QUrl url(baseURL);
    if (!url.isValid()) return false;
    const QString host = url.host(QUrl::EncodeUnicode).toLower();
    if (host.isEmpty()) return false;
    return host == serviceHost || host.endsWith(QLatin1Char('.') + serviceHost);
}

}  // namespace assistant::OpenRouterEndpointPolicy
