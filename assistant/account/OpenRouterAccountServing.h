// What the account view model needs from an OpenRouter account client: a key check and a balance
// query, both asynchronous and cancellable.
#pragma once

#include "assistant/account/Decimal.h"
#include "assistant/account/OpenRouterAccountClientError.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>

namespace assistant {

/// Success of a key check carries nothing.
using ConnectionCheckResult = std::variant<std::monostate, OpenRouterAccountFailure>;
/// The available credit, exact.
using BalanceResult = std::variant<Decimal, OpenRouterAccountFailure>;

/// One call in flight. Destroying the handle abandons the call: the transfer stops and the
/// completion never runs.
class OpenRouterAccountCall {
public:
    virtual ~OpenRouterAccountCall() = default;
    /// Asks the call to stop. Its completion then reports a cancellation, unless an outcome was
    /// already on its way, which may still arrive.
    virtual void cancel() = 0;
};

/// Both operations take the base URL and the API key as the settings hold them. The completion runs
/// once, on the calling thread, always later: never inside the call that starts the operation,
/// never inside cancel(), and never after the handle is destroyed. It may destroy the handle.
class OpenRouterAccountServing {
public:
    virtual ~OpenRouterAccountServing() = default;

    /// Succeeds when the service accepts the key.
    virtual std::unique_ptr<OpenRouterAccountCall> checkConnection(
        const QString& baseURL, const QString& apiKey,
        std::function<void(const ConnectionCheckResult&)> completion) = 0;
    /// The credit left: total credits minus total usage, negative when overdrawn.
    virtual std::unique_ptr<OpenRouterAccountCall> fetchAvailableBalance(
        const QString& baseURL, const QString& apiKey, std::function<void(const BalanceResult&)> completion) = 0;
};

}  // namespace assistant
