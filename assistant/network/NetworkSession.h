// The program's network session: one QNetworkAccessManager that never uses a proxy.
#pragma once

class QNetworkAccessManager;

namespace assistant {

/// Made on first use, which must be on the main thread, and kept for the life of the process.
QNetworkAccessManager& directSession();

}  // namespace assistant
