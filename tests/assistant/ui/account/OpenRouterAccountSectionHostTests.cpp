#include "assistant/ui/account/OpenRouterAccountSectionHost.h"

#include "assistant/account/OpenRouterAccountClient.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/account/OpenRouterAccountSection.h"
#include "assistant/ui/settings/GeneralSettingsTab.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "tests/support/HeldModelListFetcher.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ui {
namespace {

using assistant::OpenRouterConnectionState;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

constexpr int kWaitMSecs = 15000;
// Long enough for a pending refresh to have fired, had one been pending.
constexpr int kQuietMSecs = 3 * OpenRouterAccountSectionHost::kRefreshPauseMSecs;

// The host over in-memory settings, with the loopback server standing in for the service.
class OpenRouterAccountSectionHostTest : public ::testing::Test {
protected:
    OpenRouterAccountSectionHostTest() : settings(defaults, keychain) {
        network.setProxy(QNetworkProxy::NoProxy);
        server.route("/api/v1/key", ScriptedResponse::withStatus(200, R"({"data":{}})"));
        server.route("/api/v1/credits",
                     ScriptedResponse::withStatus(200, R"({"data":{"total_credits":20,"total_usage":2.5}})"));
        serviceBase = server.baseUrl() + "/api/v1";
    }

    OpenRouterAccountSectionHost* newHost() {
        auto viewModel = std::make_unique<assistant::OpenRouterAccountViewModel>(
            std::make_unique<assistant::OpenRouterAccountClient>(network), assistant::BalanceCacheStore(cacheDefaults));
        return host = new OpenRouterAccountSectionHost(settings, std::move(viewModel), "127.0.0.1");
    }

    // The host in a window of its own, which the tests open and close.
    void makeHost() { (new QVBoxLayout(&window))->addWidget(newHost()); }

    // The keys of the key checks the server has seen.
    QStringList keyChecks() const {
        QStringList keys;
        for (const testsupport::RecordedRequest& request : server.requests()) {
            if (request.path() == "/api/v1/key")
                keys << QString::fromUtf8(request.header("Authorization").value_or(""));
        }
        return keys;
    }

    bool waitUntilConnected() {
        return QTest::qWaitFor(
            [&] { return host->viewModel().state().connection == OpenRouterConnectionState::connected(); }, kWaitMSecs);
    }

    bool sectionShows(const QString& text) const {
        for (const QLabel* label : host->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisible()) return true;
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
    QWidget window;
    OpenRouterAccountSectionHost* host = nullptr;
};

TEST_F(OpenRouterAccountSectionHostTest, AnotherHostShowsNothingUntilTheBaseURLNamesTheService) {
    settings.setApiBaseURL("https://api.example.com/v1");
    settings.setApiKey("sk-1");
    makeHost();
    QSignalSpy shownChanges(host, &OpenRouterAccountSectionHost::sectionShownChanged);
    window.show();
    EXPECT_FALSE(host->isSectionShown());
    EXPECT_FALSE(host->isVisible());
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(host->viewModel().state(), assistant::OpenRouterAccountState::initial());

    settings.setApiBaseURL(serviceBase);
    EXPECT_TRUE(host->isSectionShown());
    EXPECT_TRUE(host->isVisible());
    ASSERT_EQ(shownChanges.size(), 1);
    EXPECT_EQ(shownChanges.front().front().toBool(), true);
    ASSERT_TRUE(waitUntilConnected());
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});
    EXPECT_TRUE(sectionShows("OpenRouter 已连接"));
    EXPECT_TRUE(sectionShows("$17.50"));

    settings.setApiBaseURL("https://api.example.com/v1");
    EXPECT_FALSE(host->isSectionShown());
    EXPECT_FALSE(host->isVisible());
}

TEST_F(OpenRouterAccountSectionHostTest, OpeningWithAKeyRefreshesOnceAfterThePause) {
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0) << "nothing runs before the section appears";

    window.show();
    EXPECT_EQ(host->viewModel().state(), assistant::OpenRouterAccountState::initial())
        << "the refresh waits for the pause";
    ASSERT_TRUE(waitUntilConnected());
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});
}

TEST_F(OpenRouterAccountSectionHostTest, AnEmptyKeyRefreshesAtOnce) {
    settings.setApiBaseURL(serviceBase);
    makeHost();
    window.show();
    const QString missing = QString::fromUtf8("请先配置 API Key。");
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::disconnected(missing));
    EXPECT_TRUE(sectionShows("请先配置 API Key"));
    EXPECT_FALSE(sectionShows("OpenRouter 连接失败"));
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(OpenRouterAccountSectionHostTest, KeyEditsInQuickSuccessionRefreshOnceWithTheLastKey) {
    settings.setApiBaseURL(serviceBase);
    makeHost();
    window.show();
    for (const char* key : {"sk-1", "sk-12", "sk-123"}) {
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
    window.show();
    ASSERT_TRUE(waitUntilConnected());
    settings.setApiBaseURL(server.baseUrl() + "/other/path/");
    settings.setApiBaseURL(serviceBase);
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});

    // Reappearing (another tab, the window reopened) refreshes again.
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyChecks().size() == 2; }, kWaitMSecs));
}

TEST_F(OpenRouterAccountSectionHostTest, HidingBeforeThePauseEndsRefreshesNothing) {
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    window.show();
    window.hide();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(OpenRouterAccountSectionHostTest, ClosingTheWindowCancelsTheRunningRefresh) {
    server.route("/api/v1/key", ScriptedResponse::eventStream().hold());
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());

    window.hide();
    host->cancel();
    server.release();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());
    EXPECT_EQ(server.requestCount(), 1);
}

// As the program puts it into its settings window.
TEST_F(OpenRouterAccountSectionHostTest, IsRowThreeOfTheApiSectionAndStopsWhenTheWindowCloses) {
    server.route("/api/v1/key", ScriptedResponse::eventStream().hold());
    testsupport::HeldModelListFetcher models;
    auto* view = new SettingsView(settings, models.fetcher());
    SettingsWindow settingsWindow(view);
    view->setAccountSection(newHost());
    QObject::connect(view, &SettingsView::disappeared, host, &OpenRouterAccountSectionHost::cancel);
    EXPECT_TRUE(view->findChild<GeneralSettingsTab*>("generalTab")->isAncestorOf(host));

    settingsWindow.show();
    EXPECT_FALSE(host->isVisible()) << "the default endpoint is not OpenRouter";
    settings.setApiKey("sk-1");
    settings.setApiBaseURL(serviceBase);
    EXPECT_TRUE(host->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());

    settingsWindow.close();
    server.release();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});
}

}  // namespace
}  // namespace ui
