/*
 * Tests how the account section host, driven by in-memory settings, decides when the section
 * appears and when it refreshes the account, with a loopback server answering the key and credit
 * requests. Each test sets the base URL and key, builds the host with makeHost, shows or hides it,
 * and then checks three things: the view model's connection state, which labels the host shows,
 * and which requests the server recorded. The tests expect a refresh to start only once the host
 * is visible and a pause has passed. They also expect an empty key to be settled at once, and
 * cancel to stop a refresh already running.
 */
#include "assistant/ui/OpenRouterAccountSectionHost.h"

#include "assistant/OpenRouterAccountClient.h"
#include "assistant/SettingsManager.h"
#include "assistant/ui/OpenRouterAccountSection.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/InMemoryKeychainStore.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ui {
namespace {

using assistant::OpenRouterConnectionState;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

// Upper bound for QTest::qWaitFor, which returns as soon as its condition holds, so passing tests
// finish well before this.
constexpr int kWaitMSecs = 15000;
// Long enough for a pending refresh to have fired, had one been pending.
constexpr int kQuietMSecs = 3 * OpenRouterAccountSectionHost::kRefreshPauseMSecs;

// The host over in-memory settings, with the loopback server standing in for the service.
class OpenRouterAccountSectionHostTest : public ::testing::Test {
protected:
    // The key check answers with empty data and the credits route with 20 total and 2.5 used,
    // which the section shows as $17.50 (20 − 2.5). serviceBase is the base URL that the tests
    // treat as naming the service.
    OpenRouterAccountSectionHostTest() : settings(defaults, keychain) {
        // Sends requests to the loopback server directly rather than through any system proxy.
        network.setProxy(QNetworkProxy::NoProxy);
        server.route("/api/v1/key", ScriptedResponse::withStatus(200, R"({"data":{}})"));
        server.route("/api/v1/credits", ScriptedResponse::withStatus(200, R"({"data":{"total_credits":20,"total_usage":2.5}})"));
        serviceBase = server.baseUrl() + "/api/v1";
    }

    void makeHost() {
        // Each host gets a fresh view model whose client shares this fixture's network manager.
        // Its balance cache lives in cacheDefaults, separate from the settings' own defaults
        // store.
        auto viewModel = std::make_unique<assistant::OpenRouterAccountViewModel>(
            std::make_unique<assistant::OpenRouterAccountClient>(network), assistant::BalanceCacheStore(cacheDefaults));
        host = std::make_unique<OpenRouterAccountSectionHost>(settings, std::move(viewModel), "127.0.0.1");
    }

    // The keys of the key checks the server has seen.
    QStringList keyChecks() const {
        QStringList keys;
        for (const testsupport::RecordedRequest& request : server.requests()) {
            // Requests without an Authorization header count as an empty string, so a missing
            // header still shows up as an extra entry.
            if (request.path() == "/api/v1/key") keys << QString::fromUtf8(request.header("Authorization").value_or(""));
        }
        return keys;
    }

    bool waitUntilConnected() {
        return QTest::qWaitFor(
            [&] { return host->viewModel().state().connection == OpenRouterConnectionState::connected(); }, kWaitMSecs);
    }

    bool sectionShows(const QString& text) const {
        for (const QLabel* label : host->findChildren<QLabel*>()) {
            // isVisibleTo(host) treats a label as shown if it would be visible whenever the host
            // is, which ignores whether the host window itself is mapped.
            if (label->text() == text && label->isVisibleTo(host.get())) return true;
        }
        return false;
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    QString serviceBase;
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryDefaultsStore cacheDefaults;
    platform::InMemoryKeychainStore keychain;
    assistant::SettingsManager settings;
    // Declared last so it is destroyed first, before the settings, network and server it was built
    // over.
    std::unique_ptr<OpenRouterAccountSectionHost> host;
};

TEST_F(OpenRouterAccountSectionHostTest, AnotherHostShowsNothingUntilTheBaseURLNamesTheService) {
    settings.setApiBaseURL("https://api.example.com/v1");
    settings.setApiKey("sk-1");
    makeHost();
    QSignalSpy shownChanges(host.get(), &OpenRouterAccountSectionHost::sectionShownChanged);
    host->show();
    EXPECT_FALSE(host->isSectionShown());
    EXPECT_FALSE(sectionShows("等待连接"));
    // Waiting three refresh pauses proves that no delayed refresh was scheduled while the base URL
    // named another host.
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(host->viewModel().state(), assistant::OpenRouterAccountState::initial());

    // The switch takes effect synchronously: the section shows with no event loop turn, and
    // sectionShownChanged fires exactly once, carrying true.
    settings.setApiBaseURL(serviceBase);
    EXPECT_TRUE(host->isSectionShown());
    ASSERT_EQ(shownChanges.size(), 1);
    EXPECT_EQ(shownChanges.front().front().toBool(), true);
    ASSERT_TRUE(waitUntilConnected());
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});
    EXPECT_TRUE(sectionShows("OpenRouter 已连接"));
    // 20 total credits minus 2.5 used gives the 17.50 balance.
    EXPECT_TRUE(sectionShows("$17.50"));

    settings.setApiBaseURL("https://api.example.com/v1");
    EXPECT_FALSE(host->isSectionShown());
    EXPECT_FALSE(sectionShows("OpenRouter 已连接"));
}

TEST_F(OpenRouterAccountSectionHostTest, OpeningWithAKeyRefreshesOnceAfterThePause) {
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0) << "nothing runs before the section appears";

    host->show();
    // Checked immediately after show, so any state change here would mean the refresh skipped the
    // pause.
    EXPECT_EQ(host->viewModel().state(), assistant::OpenRouterAccountState::initial()) << "the refresh waits for the pause";
    ASSERT_TRUE(waitUntilConnected());
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});
}

TEST_F(OpenRouterAccountSectionHostTest, AnEmptyKeyRefreshesAtOnce) {
    settings.setApiBaseURL(serviceBase);
    makeHost();
    host->show();
    const QString missing = QString::fromUtf8("请先配置 API Key。");
    // The missing-key state is set synchronously on show, with no wait, and the test expects no
    // request ever to reach the server for it.
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::disconnected(missing));
    EXPECT_TRUE(sectionShows("请先配置 API Key"));
    EXPECT_FALSE(sectionShows("OpenRouter 连接失败"));
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(OpenRouterAccountSectionHostTest, KeyEditsInQuickSuccessionRefreshOnceWithTheLastKey) {
    settings.setApiBaseURL(serviceBase);
    makeHost();
    host->show();
    for (const char* key : {"sk-1", "sk-12", "sk-123"}) {
        // The edits come 100 ms apart, and the test expects only one key check, carrying the last
        // key. So each edit has to come inside the pause left by the one before.
        if (QString(key) != "sk-1") QTest::qWait(100);
        settings.setApiKey(key);
    }
    ASSERT_TRUE(waitUntilConnected());
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-123"});
}

TEST_F(OpenRouterAccountSectionHostTest, AnEditThatKeepsTheScopeRefreshesNothing) {
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    host->show();
    ASSERT_TRUE(waitUntilConnected());
    // Moving to another path and straight back leaves the key check count at one, so neither edit
    // triggers a new request.
    settings.setApiBaseURL(server.baseUrl() + "/other/path/");
    settings.setApiBaseURL(serviceBase);
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});

    // Reappearing (another tab, the window reopened) refreshes again.
    host->hide();
    host->show();
    // Only the hide and show pair causes the second key check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyChecks().size() == 2; }, kWaitMSecs));
}

TEST_F(OpenRouterAccountSectionHostTest, HidingBeforeThePauseEndsRefreshesNothing) {
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    host->show();
    // Hidden before the pause ends, so the scheduled refresh must never send its request.
    host->hide();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(OpenRouterAccountSectionHostTest, ClosingTheWindowCancelsTheRunningRefresh) {
    // A held event stream keeps the key check open until release(), which holds the refresh in the
    // loading state.
    server.route("/api/v1/key", ScriptedResponse::eventStream().hold());
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    host->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());

    host->hide();
    host->cancel();
    server.release();
    QTest::qWait(kQuietMSecs);
    // Even after the server answers, the cancelled refresh leaves the state at loading, and no
    // further request follows.
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());
    EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
}  // namespace ui
