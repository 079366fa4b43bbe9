// Turns the settings' base URL and API key into what the account section shows: checks the key,
// fetches the balance, caches a good balance and falls back to the cached one, marked stale, when a
// later refresh fails.
//
// At most one refresh counts: a newer refresh, cancelRefresh() or the end of the view model voids
// every outcome of an older one, which then never reaches the state or the cache. A cancellation
// reported by the client changes nothing. Main thread only.
#pragma once

#include "assistant/account/BalanceCacheStore.h"
#include "assistant/account/OpenRouterAccountServing.h"
#include "assistant/account/OpenRouterAccountState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace assistant {

class OpenRouterAccountViewModel : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<Timestamp()>;

    /// Shown, as the connection message and as the balance message, when there is no API key.
    static constexpr char kMissingKeyMessage[] = "请先配置 API Key。";

    /// Asks `client` and caches good balances in `cacheStore`; `now` defaults to the system clock.
    OpenRouterAccountViewModel(std::unique_ptr<OpenRouterAccountServing> client, BalanceCacheStore cacheStore,
                               Clock now = nullptr, QObject* parent = nullptr);
    ~OpenRouterAccountViewModel() override;

    const OpenRouterAccountState& state() const { return state_; }

    /// Voids the running refresh and starts a new one; returns at once. With an empty key it only
    /// shows the missing-key state (no call, no cache). Otherwise it shows loading, checks the key,
    /// then fetches the balance; success caches and shows the new balance, failure shows the
    /// error's description with the cached balance of this scope, if any, marked stale.
    void refresh(const QString& baseURL, const QString& apiKey);
    /// Voids the running refresh. The state stays as it is (a loading state stays loading).
    void cancelRefresh();

signals:
    /// After every assignment of the state.
    void stateChanged();

private:
    struct RefreshTask;

    bool isCurrent(quint64 refreshID) const { return refreshID_ == refreshID; }
    void keyChecked(const std::shared_ptr<RefreshTask>& task, const ConnectionCheckResult& result);
    void balanceFetched(const std::shared_ptr<RefreshTask>& task, const BalanceResult& result);
    void applyFailure(const OpenRouterAccountFailure& failure, const RefreshTask& task, bool connectionFailed);
    void setState(OpenRouterAccountState state);

    OpenRouterAccountState state_ = OpenRouterAccountState::initial();
    std::unique_ptr<OpenRouterAccountServing> client_;
    BalanceCacheStore cacheStore_;
    Clock now_;
    std::shared_ptr<RefreshTask> refreshTask_;
    std::optional<quint64> refreshID_;
    quint64 lastRefreshID_ = 0;
};

}  // namespace assistant
