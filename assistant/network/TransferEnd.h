// How a finished transfer went as far as the network can tell, before a client reads what its status
// and body mean: the one reading of a reply's failures the chat, model-list and account clients share.
#pragma once

#include <QString>

#include <optional>

class QNetworkReply;

namespace assistant::http {

struct TransferEnd {
    enum class Kind {
        timedOut,    // no progress for the transfer time-out
        failed,      // the network failed: refused, unreachable, closed, TLS, proxy
        noResponse,  // no HTTP status arrived
        interim,     // only an interim (1xx) status arrived, which Qt takes for the reply's last; the
                     // response after it is lost
        response,    // an HTTP status arrived
    };

    Kind kind;
    /// The HTTP status of a `response` or an `interim` one; 0 otherwise.
    int status = 0;
    /// Qt's description of the reply's error (see errorDescription), when it has one: always for
    /// `failed`; for `noResponse`, `interim` and `response`, a failure past the network (a protocol
    /// error, a body that broke on its way, an error Qt derives from the status). Never for
    /// `timedOut`.
    std::optional<QString> error;
};

/// The end of a reply that is over (see whenOver) or aborted. Timeouts come before other network
/// failures, and those before the status.
TransferEnd transferEnd(const QNetworkReply& reply);

}  // namespace assistant::http
