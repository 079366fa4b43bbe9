/*
 * Builds a session with proxying switched off; the caller owns it through the returned pointer.
 */
#include "assistant/network/NetworkSession.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace assistant {

std::unique_ptr<QNetworkAccessManager> makeDirectSession() {
    auto session = std::make_unique<QNetworkAccessManager>();
    session->setProxy(QNetworkProxy::NoProxy);
    return session;
}

}  // namespace assistant
