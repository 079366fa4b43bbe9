/*
 * Drives OpenRouterAccountViewModel through a scripted client that records every call and lets the
 * test answer any of them at any moment. One further test uses the real client against a loopback
 * HTTP server. A refresh first checks the key, and only if that passes does it ask for the
 * balance. A success stores a snapshot stamped by the injected clock under the scope of base URL
 * and key. A failure falls back to a cached snapshot of that same scope, marked stale. A newer
 * refresh, cancelRefresh and destruction each cancel the running call, and answers arriving after
 * that change no state, emit no signal and write no cache.
 */
#include "assistant/account/OpenRouterAccountViewModel.h"

#include "assistant/account/OpenRouterAccountClient.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace assistant {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;
using Error = OpenRouterAccountClientError;

const QString kBase = "https://openrouter.ai/api/v1";
// The message for a missing key. Tests expect it both in the disconnected connection state and as
// balanceErrorMessage.
const QString kMissingKey = QString::fromUtf8("请先配置 API Key。");

// A client whose calls the test answers by hand, at any moment, also after they were cancelled or
// abandoned (as a late answer racing a cancellation would).
class ScriptedAccountClient final : public OpenRouterAccountServing {
public:
    // One recorded request. Only the completion matching isBalance is set, and the two flags
    // record what the view model did with the call's handle.
    struct Call {
        bool isBalance = false;
        QString baseURL;
        QString apiKey;
        std::function<void(const ConnectionCheckResult&)> checkDone;
        std::function<void(const BalanceResult&)> balanceDone;
        bool cancelled = false;
        bool abandoned = false;
    };

    std::unique_ptr<OpenRouterAccountCall> checkConnection(
        const QString& baseURL, const QString& apiKey,
        std::function<void(const ConnectionCheckResult&)> completion) override {
        // The record is shared so that it outlives the handle the view model drops, and a test can
        // still inspect or answer it.
        auto call = std::make_shared<Call>(Call{false, baseURL, apiKey, std::move(completion), {}});
        calls.push_back(call);
        return std::make_unique<Handle>(call);
    }

    std::unique_ptr<OpenRouterAccountCall> fetchAvailableBalance(
        const QString& baseURL, const QString& apiKey, std::function<void(const BalanceResult&)> completion) override {
        auto call = std::make_shared<Call>(Call{true, baseURL, apiKey, {}, std::move(completion)});
        calls.push_back(call);
        return std::make_unique<Handle>(call);
    }

    // Calls the stored completion directly, whatever the handle's flags say. The assertion stops a
    // check result from being sent to a balance call, or the reverse.
    void answer(std::size_t index, const ConnectionCheckResult& result) {
        ASSERT_FALSE(calls.at(index)->isBalance);
        calls.at(index)->checkDone(result);
    }
    void answer(std::size_t index, const BalanceResult& result) {
        ASSERT_TRUE(calls.at(index)->isBalance);
        calls.at(index)->balanceDone(result);
    }

    std::vector<std::shared_ptr<Call>> calls;

private:
    // Destroying the handle marks the call abandoned and cancel() marks it cancelled. Neither flag
    // prevents a later answer, which lets the tests deliver late replies.
    struct Handle final : OpenRouterAccountCall {
        explicit Handle(std::shared_ptr<Call> scripted) : call(std::move(scripted)) {}
        ~Handle() override { call->abandoned = true; }
        void cancel() override { call->cancelled = true; }
        std::shared_ptr<Call> call;
    };
};

Decimal decimal(const char* text) { return *Decimal::fromString(text); }

class OpenRouterAccountViewModelTest : public ::testing::Test {
protected:
    OpenRouterAccountViewModelTest() {
        auto scripted = std::make_unique<ScriptedAccountClient>();
        client = scripted.get();
        // The clock returns the fixture's now, so every snapshot made by a success is stamped
        // 800000000.25.
        viewModel = std::make_unique<OpenRouterAccountViewModel>(std::move(scripted), cache, [this] { return now; });
        // Counts stateChanged emissions, which lets tests show that ignored answers stay silent.
        QObject::connect(viewModel.get(), &OpenRouterAccountViewModel::stateChanged, [this] { ++stateChanges; });
    }

    const OpenRouterAccountState& state() const { return viewModel->state(); }
    // The cache scope for a key at kBase. Tests compare stored and shown snapshots against it.
    QString scope(const QString& apiKey) const { return BalanceCacheStore::scope(kBase, apiKey); }

    // The state while a refresh runs: loading, no balance, not stale, no message. A cancelled or
    // voided refresh also leaves it.
    static OpenRouterAccountState loading() {
        return {OpenRouterConnectionState::loading(), std::nullopt, false, std::nullopt};
    }

    platform::InMemoryDefaultsStore defaults;
    // Declared after defaults and before viewModel, so it exists when the constructor body hands
    // it over. It writes into defaults, which lets tests read the raw bytes under kSnapshotKey.
    BalanceCacheStore cache{defaults};
    Timestamp now{800'000'000.25};
    ScriptedAccountClient* client = nullptr;
    std::unique_ptr<OpenRouterAccountViewModel> viewModel;
    int stateChanges = 0;
};

TEST_F(OpenRouterAccountViewModelTest, StartsIdle) { EXPECT_EQ(state(), OpenRouterAccountState::initial()); }

TEST_F(OpenRouterAccountViewModelTest, AnEmptyKeyShowsTheMissingKeyStateWithoutCallOrCache) {
    // A snapshot is saved under the empty key's own scope, to show that even a matching entry is
    // not shown when there is no key.
    cache.saveSnapshot({decimal("5"), Timestamp{1}, scope("")});
    viewModel->refresh(kBase, "");
    EXPECT_EQ(state(), (OpenRouterAccountState{OpenRouterConnectionState::disconnected(kMissingKey), std::nullopt,
                                               false, kMissingKey}));
    EXPECT_TRUE(client->calls.empty());
    // One signal for the single change, with no loading step first.
    EXPECT_EQ(stateChanges, 1);
}

TEST_F(OpenRouterAccountViewModelTest, ASuccessfulRefreshChecksTheKeyThenCachesAndShowsTheBalance) {
    viewModel->refresh(kBase, "sk-1");
    EXPECT_EQ(state(), loading());
    ASSERT_EQ(client->calls.size(), 1u);
    EXPECT_EQ(client->calls[0]->baseURL, kBase);
    EXPECT_EQ(client->calls[0]->apiKey, "sk-1");

    // A default-constructed result means the check passed. Only then does the balance query
    // follow, with the same key.
    client->answer(0, ConnectionCheckResult{});
    ASSERT_EQ(client->calls.size(), 2u);
    EXPECT_TRUE(client->calls[1]->isBalance);
    EXPECT_EQ(client->calls[1]->apiKey, "sk-1");
    EXPECT_EQ(state(), loading()) << "nothing changes between the two calls";

    client->answer(1, BalanceResult{decimal("17.5")});
    const BalanceSnapshot expected{decimal("17.5"), now, scope("sk-1")};
    EXPECT_EQ(state(), (OpenRouterAccountState{OpenRouterConnectionState::connected(), expected, false, std::nullopt}));
    EXPECT_EQ(cache.loadSnapshot(scope("sk-1")), expected);
    // Two signals: one entering loading, one for the result. The step between the two calls emits
    // none.
    EXPECT_EQ(stateChanges, 2);
}

TEST_F(OpenRouterAccountViewModelTest, FailuresShowTheDescriptionAndTheCachedBalanceOfTheSameScopeAsStale) {
    const Error failure = Error::httpStatus(401, "No auth credentials found");
    const QString description = failure.errorDescription();
    const BalanceSnapshot cachedHere{decimal("3.25"), Timestamp{10}, scope("sk-1")};
    const BalanceSnapshot cachedElsewhere{decimal("9"), Timestamp{10}, scope("sk-other")};
    struct Case {
        const char* name;
        bool keyCheckFails;
        std::optional<BalanceSnapshot> stored;
        OpenRouterAccountState expected;
    };
    const auto disconnected = OpenRouterConnectionState::disconnected(description);
    const auto connected = OpenRouterConnectionState::connected();
    // The cases cross where the failure happens with what the cache holds. A failed key check
    // disconnects, while a failed balance query stays connected. Only a snapshot of the sk-1 scope
    // is shown, and then as stale.
    const Case cases[] = {
        {"key check, cached", true, cachedHere, {disconnected, cachedHere, true, description}},
        {"key check, other scope", true, cachedElsewhere, {disconnected, std::nullopt, false, description}},
        {"key check, nothing", true, std::nullopt, {disconnected, std::nullopt, false, description}},
        {"balance, cached", false, cachedHere, {connected, cachedHere, true, description}},
        {"balance, other scope", false, cachedElsewhere, {connected, std::nullopt, false, description}},
        {"balance, nothing", false, std::nullopt, {connected, std::nullopt, false, description}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty cache and an empty call list, so indices 0 and 1 refer to
        // this case's calls.
        defaults.removeValue(BalanceCacheStore::kSnapshotKey);
        if (c.stored) cache.saveSnapshot(*c.stored);
        client->calls.clear();
        viewModel->refresh(kBase, "sk-1");
        if (c.keyCheckFails) {
            client->answer(0, ConnectionCheckResult{failure});
            EXPECT_EQ(client->calls.size(), 1u) << c.name << ": no balance query after a failed key check";
        } else {
            client->answer(0, ConnectionCheckResult{});
            client->answer(1, BalanceResult{failure});
        }
        EXPECT_EQ(state(), c.expected) << c.name;
        // The stored bytes must be exactly what the case saved, or nothing, so a failure neither
        // writes nor deletes the cache.
        EXPECT_EQ(defaults.data(BalanceCacheStore::kSnapshotKey),
                  c.stored ? c.stored->toJson() : std::optional<QByteArray>())
            << c.name << ": a failure writes nothing";
    }
}

TEST_F(OpenRouterAccountViewModelTest, OtherFailuresShowTheirOwnDescription) {
    viewModel->refresh(kBase, "sk-1");
    client->answer(0, ConnectionCheckResult{});
    // A failure that is not an HTTP error shows its own text unchanged, and the connection stays
    // connected.
    client->answer(1, BalanceResult{OpenRouterAccountFailure::other("disk full")});
    EXPECT_EQ(state().balanceErrorMessage, "disk full");
    EXPECT_EQ(state().connection, OpenRouterConnectionState::connected());
}

TEST_F(OpenRouterAccountViewModelTest, LateOutcomesOfASupersededRefreshChangeNothing) {
    // Each case: refresh A, maybe get A to its balance query, supersede it, then let A answer.
    struct Case {
        const char* name;
        bool aReachesBalance;
        bool supersedeWithEmptyKey;  // else with another key
        std::function<void(ScriptedAccountClient&, std::size_t)> lateAnswer;
    };
    const Case cases[] = {
        {"key check passes", false, false, [](auto& c, std::size_t i) { c.answer(i, ConnectionCheckResult{}); }},
        {"key check fails", false, false,
         [](auto& c, std::size_t i) { c.answer(i, ConnectionCheckResult{Error::timedOut()}); }},
        {"balance arrives", true, false, [](auto& c, std::size_t i) { c.answer(i, BalanceResult{decimal("99")}); }},
        {"balance fails", true, false,
         [](auto& c, std::size_t i) { c.answer(i, BalanceResult{Error::invalidPayload()}); }},
        {"balance arrives after an empty-key refresh", true, true,
         [](auto& c, std::size_t i) { c.answer(i, BalanceResult{decimal("99")}); }},
        {"key check passes after an empty-key refresh", false, true,
         [](auto& c, std::size_t i) { c.answer(i, ConnectionCheckResult{}); }},
    };
    for (const Case& c : cases) {
        client->calls.clear();
        defaults.removeValue(BalanceCacheStore::kSnapshotKey);
        viewModel->refresh(kBase, "sk-a");
        if (c.aReachesBalance) client->answer(0, ConnectionCheckResult{});
        // The index of A's last call: its key check, or its balance query when A got that far.
        const std::size_t aCall = client->calls.size() - 1;

        viewModel->refresh(kBase, c.supersedeWithEmptyKey ? "" : "sk-b");
        // Superseding must cancel A's running call, even when the newer refresh has an empty key
        // and starts no call.
        EXPECT_TRUE(client->calls[aCall]->cancelled) << c.name;
        const OpenRouterAccountState before = state();
        const std::size_t callsBefore = client->calls.size();
        const int changesBefore = stateChanges;

        // The scripted client delivers A's answer anyway, as a late network reply would.
        c.lateAnswer(*client, aCall);
        EXPECT_EQ(state(), before) << c.name;
        EXPECT_EQ(stateChanges, changesBefore) << c.name;
        EXPECT_EQ(client->calls.size(), callsBefore) << c.name << ": the voided refresh asks nothing more";
        EXPECT_FALSE(defaults.data(BalanceCacheStore::kSnapshotKey)) << c.name << ": nothing cached";

        // The newer refresh still counts.
        if (!c.supersedeWithEmptyKey) {
            // B's key check was the last call before the late answer, at callsBefore - 1. Passing
            // it appends B's balance query at callsBefore.
            client->answer(callsBefore - 1, ConnectionCheckResult{});
            client->answer(callsBefore, BalanceResult{decimal("1")});
            EXPECT_EQ(state().balance, (BalanceSnapshot{decimal("1"), now, scope("sk-b")})) << c.name;
        }
    }
}

TEST_F(OpenRouterAccountViewModelTest, CancelRefreshKeepsLoadingAndVoidsTheRefresh) {
    viewModel->refresh(kBase, "sk-1");
    client->answer(0, ConnectionCheckResult{});
    // Cancelling leaves the state at loading instead of restoring an earlier state.
    viewModel->cancelRefresh();
    EXPECT_TRUE(client->calls[1]->cancelled);
    EXPECT_EQ(state(), loading());
    client->answer(1, BalanceResult{decimal("5")});
    // A second answer to the same call, this time a failure, is ignored as well.
    client->answer(1, BalanceResult{Error::timedOut()});
    EXPECT_EQ(state(), loading());
    EXPECT_FALSE(defaults.data(BalanceCacheStore::kSnapshotKey));
    // A second cancel with nothing running changes nothing.
    viewModel->cancelRefresh();  // nothing to cancel
    EXPECT_EQ(state(), loading());
}

TEST_F(OpenRouterAccountViewModelTest, ACancellationFromTheClientIsSilentEvenForTheCurrentRefresh) {
    cache.saveSnapshot({decimal("5"), Timestamp{1}, scope("sk-1")});
    viewModel->refresh(kBase, "sk-1");
    // A cancellation reported by the client sets no message and starts no balance query, even for
    // the live refresh. The cached sk-1 snapshot is not shown either.
    client->answer(0, ConnectionCheckResult{OpenRouterAccountFailure::cancellation()});
    EXPECT_EQ(state(), loading());
    EXPECT_EQ(client->calls.size(), 1u);

    viewModel->refresh(kBase, "sk-1");
    client->answer(1, ConnectionCheckResult{});
    client->answer(2, BalanceResult{OpenRouterAccountFailure::cancellation()});
    EXPECT_EQ(state(), loading());
}

TEST_F(OpenRouterAccountViewModelTest, EndingTheViewModelCancelsTheRunningCall) {
    viewModel->refresh(kBase, "sk-1");
    const std::shared_ptr<ScriptedAccountClient::Call> call = client->calls[0];
    // Destroying the view model both cancels the running call and drops its handle.
    viewModel.reset();
    EXPECT_TRUE(call->cancelled);
    EXPECT_TRUE(call->abandoned);
    // The completion still runs after destruction and must not reach the destroyed view model.
    call->checkDone(ConnectionCheckResult{});  // an answer that still arrives reaches nobody
}

// The real client against the loopback server, through to the bytes in the defaults store.
TEST(OpenRouterAccountViewModelWithClient, CachesTheExactDifference) {
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    // With no proxy, requests to the loopback address go straight to the local server.
    network.setProxy(QNetworkProxy::NoProxy);
    server.route("/api/v1/key", ScriptedResponse::withStatus(200, R"({"data":{"label":null}})"));
    server.route("/api/v1/credits",
                 ScriptedResponse::withStatus(200, R"({"data":{"total_credits":0.3,"total_usage":0.1}})"));
    platform::InMemoryDefaultsStore defaults;
    OpenRouterAccountViewModel viewModel(std::make_unique<OpenRouterAccountClient>(network),
                                         BalanceCacheStore(defaults), [] { return Timestamp{2.5}; });

    const QString base = server.baseUrl() + "/api/v1";
    viewModel.refresh(base, "sk-or-1");
    // Runs the event loop for up to 15 s, because the real client answers asynchronously.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewModel.state().connection == OpenRouterConnectionState::connected(); }, 15000));
    const QString scope = BalanceCacheStore::scope(base, "sk-or-1");
    EXPECT_EQ(defaults.data(BalanceCacheStore::kSnapshotKey),
              QByteArray(R"({"availableAmount":0.2,"updatedAt":2.5,"scope":")") + scope.toLatin1() + "\"}");
    // Two requests, in order: the key check, then the credits.
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests()[0].path(), "/api/v1/key");
    EXPECT_EQ(server.requests()[1].path(), "/api/v1/credits");

    // A later failure falls back to that snapshot, marked stale.
    server.route("/api/v1/key", ScriptedResponse::withStatus(401, R"({"error":{"message":"User not found."}})"));
    // The key route now answers 401, so this refresh fails at the key check and falls back to the
    // snapshot cached above.
    viewModel.refresh(base, "sk-or-1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModel.state().connection.kind() == OpenRouterConnectionState::Kind::disconnected; }, 15000));
    // The expected description combines the HTTP status with the server's error message.
    const QString description = QString::fromUtf8("OpenRouter 请求失败（HTTP 401）：User not found.");
    EXPECT_EQ(viewModel.state(),
              (OpenRouterAccountState{OpenRouterConnectionState::disconnected(description),
                                      BalanceSnapshot{*Decimal::fromString("0.2"), Timestamp{2.5}, scope}, true,
                                      description}));
}

}  // namespace
}  // namespace assistant
