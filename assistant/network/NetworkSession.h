// The program's network session: a QNetworkAccessManager that never uses a proxy.
#pragma once

#include <memory>

class QNetworkAccessManager;

namespace assistant {

/// A new session that connects directly, whatever the system's proxy settings say.
std::unique_ptr<QNetworkAccessManager> makeDirectSession();

}  // namespace assistant
