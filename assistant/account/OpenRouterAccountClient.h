// The OpenRouter account client: GET "<base>/key" to check the API key and GET "<base>/credits" for
// the credit balance, where <base> is the base URL trimmed, without trailing slashes and with "/v1"
// appended unless it already ends in "/v1".
//
// Holds no state between calls; several calls may run at once. Every failure is an
// OpenRouterAccountClientError, except a cancellation, which is reported only when the caller asked
// for it: a transfer that outlives the time-out is `timedOut`, never a cancellation. Main thread
// only (the network session's thread).
#pragma once

#include "assistant/account/OpenRouterAccountServing.h"

#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace assistant {

class OpenRouterAccountClient final : public OpenRouterAccountServing {
public:
    static constexpr double kDefaultTimeout = 10;  // seconds
    /// Bodies beyond this many bytes are not read; they count as undecodable.
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;
    /// Bytes of a body the network layer holds for the client at most; the server waits beyond.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    /// Transfers go through `session`, which must outlive every call. `timeout` (seconds) is the
    /// longest the transfer may go without progress.
    explicit OpenRouterAccountClient(QNetworkAccessManager& session, double timeout = kDefaultTimeout);

    std::unique_ptr<OpenRouterAccountCall> checkConnection(
        const QString& baseURL, const QString& apiKey,
        std::function<void(const ConnectionCheckResult&)> completion) override;
    std::unique_ptr<OpenRouterAccountCall> fetchAvailableBalance(
        const QString& baseURL, const QString& apiKey, std::function<void(const BalanceResult&)> completion) override;

    /// Where the key check for `baseURL` goes (the balance query goes next to it), or nothing when
    /// `baseURL` gives no http or https URL with a host.
    static std::optional<QUrl> keyCheckURL(const QString& baseURL);

    /// Every occurrence of a non-empty `apiKey` in `text` replaced by "[REDACTED]".
    static QString redacted(const QString& text, const QString& apiKey);

private:
    QNetworkAccessManager& session_;
    double timeout_;
};

}  // namespace assistant
