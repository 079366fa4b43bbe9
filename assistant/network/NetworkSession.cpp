#include "assistant/network/NetworkSession.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace assistant {

QNetworkAccessManager& directSession() {
    static QNetworkAccessManager* const session = [] {
        auto* manager = new QNetworkAccessManager;
        manager->setProxy(QNetworkProxy::NoProxy);
        return manager;
    }();
    return *session;
}

}  // namespace assistant
