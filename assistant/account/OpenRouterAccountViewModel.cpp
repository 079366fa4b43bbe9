/*
 * Runs each refresh as two chained client calls held by one RefreshTask. refresh() starts the key
 * check, keyChecked() starts the balance fetch, and balanceFetched() or applyFailure() writes the
 * state. An outcome counts only while its task's id equals refreshID_ and the task is not
 * cancelled. The view model owns the task through refreshTask_, and completions capture only a
 * QPointer and a weak_ptr, so they keep neither alive.
 */
#include "assistant/account/OpenRouterAccountViewModel.h"

#include <QPointer>

namespace assistant {

/// One refresh: its identity, what it asks about, and the call it waits for.
struct OpenRouterAccountViewModel::RefreshTask {
    quint64 id = 0;
    QString baseURL;
    QString apiKey;
    QString scope;
    // Set by cancel() so that an outcome that was already on its way, and arrives after all, is
    // still dropped.
    bool isCancelled = false;
    std::unique_ptr<OpenRouterAccountCall> call;

    void cancel() {
        isCancelled = true;
        if (call) call->cancel();
    }
};

OpenRouterAccountViewModel::OpenRouterAccountViewModel(std::unique_ptr<OpenRouterAccountServing> client,
                                                       BalanceCacheStore cacheStore, Clock now, QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      cacheStore_(cacheStore),
      now_(now ? std::move(now) : Clock(&Timestamp::now)) {}

OpenRouterAccountViewModel::~OpenRouterAccountViewModel() {
    // The task and its call are destroyed right after with refreshTask_, so any later completion
    // finds the weak pointer expired.
    if (refreshTask_) refreshTask_->cancel();
}

void OpenRouterAccountViewModel::refresh(const QString& baseURL, const QString& apiKey) {
    if (refreshTask_) refreshTask_->cancel();
    // Ids start at 1 and only grow, so an older task's id never matches a later refresh.
    const quint64 id = ++lastRefreshID_;
    refreshID_ = id;
    const QString scope = BalanceCacheStore::scope(baseURL, apiKey);

    // refreshTask_ still holds the cancelled older task here, but its id no longer matches
    // refreshID_, so its outcomes are dropped.
    if (apiKey.isEmpty()) {
        const QString message = QString::fromUtf8(kMissingKeyMessage);
        setState({OpenRouterConnectionState::disconnected(message), std::nullopt, false, message});
        return;
    }
    setState({OpenRouterConnectionState::loading(), std::nullopt, false, std::nullopt});

    auto task = std::make_shared<RefreshTask>();
    task->id = id;
    task->baseURL = baseURL;
    task->apiKey = apiKey;
    task->scope = scope;
    refreshTask_ = task;

    // The call's completion holds neither the view model nor the task: when either is gone, the
    // refresh is over and its outcome is dropped.
    QPointer<OpenRouterAccountViewModel> self(this);
    std::weak_ptr<RefreshTask> weakTask = task;
    task->call = client_->checkConnection(baseURL, apiKey, [self, weakTask](const ConnectionCheckResult& result) {
        const std::shared_ptr<RefreshTask> liveTask = weakTask.lock();
        if (self && liveTask) self->keyChecked(liveTask, result);
    });
}

void OpenRouterAccountViewModel::cancelRefresh() {
    if (refreshTask_) refreshTask_->cancel();
    refreshTask_.reset();
    // With no id, isCurrent is false for every task, so late outcomes are dropped even without the
    // cancelled flag.
    refreshID_.reset();
}

void OpenRouterAccountViewModel::keyChecked(const std::shared_ptr<RefreshTask>& task,
                                            const ConnectionCheckResult& result) {
    if (const auto* failure = std::get_if<OpenRouterAccountFailure>(&result)) {
        // A cancellation reported by the client changes nothing, and a failed key check marks the
        // connection disconnected.
        if (!failure->isCancellation()) applyFailure(*failure, *task, /*connectionFailed=*/true);
        return;
    }
    // A voided refresh asks nothing more.
    if (task->isCancelled) return;

    QPointer<OpenRouterAccountViewModel> self(this);
    std::weak_ptr<RefreshTask> weakTask = task;
    // Replaces the finished key-check call, whose completion this is; it allows that.
    task->call =
        client_->fetchAvailableBalance(task->baseURL, task->apiKey, [self, weakTask](const BalanceResult& balance) {
            const std::shared_ptr<RefreshTask> liveTask = weakTask.lock();
            if (self && liveTask) self->balanceFetched(liveTask, balance);
        });
}

void OpenRouterAccountViewModel::balanceFetched(const std::shared_ptr<RefreshTask>& task, const BalanceResult& result) {
    if (const auto* failure = std::get_if<OpenRouterAccountFailure>(&result)) {
        if (!failure->isCancellation()) applyFailure(*failure, *task, /*connectionFailed=*/false);
        return;
    }
    // For example, a balance from refresh 1 that arrives after refresh 2 began carries id 1
    // against refreshID_ 2 and is dropped.
    if (!isCurrent(task->id) || task->isCancelled) return;
    const BalanceSnapshot snapshot{std::get<Decimal>(result), now_(), task->scope};
    cacheStore_.saveSnapshot(snapshot);
    setState({OpenRouterConnectionState::connected(), snapshot, false, std::nullopt});
}

void OpenRouterAccountViewModel::applyFailure(const OpenRouterAccountFailure& failure, const RefreshTask& task,
                                              bool connectionFailed) {
    if (!isCurrent(task.id) || task.isCancelled) return;
    // Only a snapshot saved under this same URL-and-key scope is reused, and the state is marked
    // stale exactly when one is found.
    const std::optional<BalanceSnapshot> cached = cacheStore_.loadSnapshot(task.scope);
    const QString message = failure.localizedDescription();
    const OpenRouterConnectionState connection =
        connectionFailed ? OpenRouterConnectionState::disconnected(message) : OpenRouterConnectionState::connected();
    setState({connection, cached, cached.has_value(), message});
}

void OpenRouterAccountViewModel::setState(OpenRouterAccountState state) {
    state_ = std::move(state);
    emit stateChanged();
}

}  // namespace assistant
