/*
 * Tests the account section host, both inside a window of its own and inside the settings window
 * as the program builds it. All of it runs over in-memory settings, a held model list fetcher and
 * a loopback server for the account service. newHost builds a host and records it in host.
 * makeHost puts it in the fixture's window. newSettingsWindow sets it as the settings view's
 * account section and wires the view's disappearance to cancel. The tests then drive the base URL
 * and key, either through the settings or by typing into the base URL field. They check three
 * things: visibility, connection state, the paths and Authorization headers the server saw, and
 * whether the section's parts stay inside the window's width.
 */
#include "assistant/ui/account/OpenRouterAccountSectionHost.h"

#include "assistant/account/OpenRouterAccountClient.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/account/OpenRouterAccountSection.h"
#include "assistant/ui/settings/GeneralSettingsTab.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "tests/support/HeldModelListFetcher.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WidgetParts.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ui {
namespace {

using assistant::OpenRouterConnectionState;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

// Upper bound for QTest::qWaitFor, which returns as soon as its condition holds.
constexpr int kWaitMSecs = 15000;
// Long enough for a pending refresh to have fired, had one been pending.
constexpr int kQuietMSecs = 3 * OpenRouterAccountSectionHost::kRefreshPauseMSecs;

// The host over in-memory settings, with the loopback server standing in for the service.
class OpenRouterAccountSectionHostTest : public ::testing::Test {
protected:
    // The key check answers with empty data and the credits route with 20 total and 2.5 used,
    // which the section shows as $17.50. Disabling the proxy sends requests straight to the
    // loopback server.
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
        // Records the new host in host and returns it unparented; the caller gives it a Qt parent,
        // which then owns it.
        return host = new OpenRouterAccountSectionHost(settings, std::move(viewModel), "127.0.0.1");
    }

    // The host in a window of its own, which the tests open and close.
    void makeHost() { (new QVBoxLayout(&window))->addWidget(newHost()); }

    // The settings window as the program makes it, with the host as its account section.
    std::unique_ptr<SettingsWindow> newSettingsWindow() {
        // The view is owned by the SettingsWindow built next, and it takes its model list from the
        // held fetcher.
        view = new SettingsView(settings, models.fetcher());
        auto settingsWindow = std::make_unique<SettingsWindow>(view);
        view->setAccountSection(newHost());
        // Mirrors the program's wiring: when the settings view disappears, any running refresh is
        // cancelled.
        QObject::connect(view, &SettingsView::disappeared, host, &OpenRouterAccountSectionHost::cancel);
        return settingsWindow;
    }

    // Types `text` at the end of the general tab's base URL field, as the user does.
    void typeBaseURL(const QString& text) {
        QLineEdit* field = testsupport::part<QLineEdit>(*view, "baseURLField");
        // Moves the cursor to the end without selecting, so keyClicks appends to the existing text
        // instead of replacing it.
        field->end(false);
        QTest::keyClicks(field, text);
    }

    // The paths the server was asked for, in order.
    QStringList requestedPaths() const {
        QStringList paths;
        for (const testsupport::RecordedRequest& request : server.requests())
            paths << QString::fromUtf8(request.path());
        return paths;
    }

    // A balance of `amount` fetched before, for the key on the server's host.
    void cacheBalance(const char* amount) {
        // The cache scope is built from serviceBase and the key currently set, so call this after
        // setApiKey. The cached amount then shows as $3.00 alongside any failure.
        assistant::BalanceCacheStore(cacheDefaults)
            .saveSnapshot({*assistant::Decimal::fromString(amount), assistant::Timestamp::now(),
                           assistant::BalanceCacheStore::scope(serviceBase, settings.apiKey())});
    }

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

    // The visible part of the section that shows `text`, or nullptr.
    QWidget* sectionPartShowing(const QString& text) const {
        for (QWidget* part : host->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(part);
            const auto* textView = qobject_cast<SelectableTextView*>(part);
            // A part counts when it is a QLabel or a SelectableTextView showing exactly `text` and
            // is actually visible on screen, not just visible relative to the host.
            if (((label && label->text() == text) || (textView && textView->text() == text)) && part->isVisible())
                return part;
        }
        return nullptr;
    }

    bool sectionShows(const QString& text) const { return sectionPartShowing(text); }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    QString serviceBase;
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryDefaultsStore cacheDefaults;
    platform::InMemoryKeychainStore keychain;
    assistant::SettingsManager settings;
    testsupport::HeldModelListFetcher models;
    // Declared after settings and models, so it is destroyed before them, together with the host
    // it owns.
    QWidget window;
    // Not owned here: the window or the settings view deletes it.
    OpenRouterAccountSectionHost* host = nullptr;
    SettingsView* view = nullptr;
};

TEST_F(OpenRouterAccountSectionHostTest, AnotherHostShowsNothingUntilTheBaseURLNamesTheService) {
    settings.setApiBaseURL("https://api.example.com/v1");
    settings.setApiKey("sk-1");
    makeHost();
    QSignalSpy shownChanges(host, &OpenRouterAccountSectionHost::sectionShownChanged);
    window.show();
    EXPECT_FALSE(host->isSectionShown());
    // Unlike the section flag alone, the host widget itself stays hidden while the base URL names
    // another host.
    EXPECT_FALSE(host->isVisible());
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(host->viewModel().state(), assistant::OpenRouterAccountState::initial());

    settings.setApiBaseURL(serviceBase);
    EXPECT_TRUE(host->isSectionShown());
    // Switching to serviceBase shows the host synchronously, and sectionShownChanged fires exactly
    // once, carrying true.
    EXPECT_TRUE(host->isVisible());
    ASSERT_EQ(shownChanges.size(), 1);
    EXPECT_EQ(shownChanges.front().front().toBool(), true);
    ASSERT_TRUE(waitUntilConnected());
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});
    EXPECT_TRUE(sectionShows("OpenRouter 已连接"));
    // 20 total credits minus 2.5 used gives 17.50.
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
    // Checked immediately after show, so any state change here would mean the refresh skipped the
    // pause.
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
    // The missing-key state is set synchronously on show, and no request reaches the server for
    // it.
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
        // The edits come 100 ms apart, and only one key check with the last key is expected, so
        // each edit must come inside the pause left by the one before.
        if (QString(key) != "sk-1") QTest::qWait(100);
        settings.setApiKey(key);
    }
    ASSERT_TRUE(waitUntilConnected());
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-123"});
}

TEST_F(OpenRouterAccountSectionHostTest, AnEditThatKeepsTheScopeAndWhereRequestsGoRefreshesNothing) {
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    window.show();
    ASSERT_TRUE(waitUntilConnected());
    // Each of these asks for the key at /api/v1/key too.
    for (const QString& baseURL : {serviceBase + "/", serviceBase + "//", server.baseUrl() + "/api"}) {
        settings.setApiBaseURL(baseURL);
    }
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});

    // Reappearing (another tab, the window reopened) refreshes again.
    window.hide();
    window.show();
    // Only the hide and show of the window causes the second key check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyChecks().size() == 2; }, kWaitMSecs));
}

TEST_F(OpenRouterAccountSectionHostTest, HidingBeforeThePauseEndsRefreshesNothing) {
    settings.setApiBaseURL(serviceBase);
    settings.setApiKey("sk-1");
    makeHost();
    window.show();
    // Hidden before the pause ends, so the scheduled refresh must never send its request.
    window.hide();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(OpenRouterAccountSectionHostTest, ClosingTheWindowCancelsTheRunningRefresh) {
    // The held stream keeps the key check open until release(), which holds the refresh in the
    // loading state.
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
    // After cancel, the server's late answer is not applied: the state stays loading and no other
    // request follows.
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());
    EXPECT_EQ(server.requestCount(), 1);
}

// As the program puts it into its settings window.
TEST_F(OpenRouterAccountSectionHostTest, IsRowThreeOfTheApiSectionAndStopsWhenTheWindowCloses) {
    server.route("/api/v1/key", ScriptedResponse::eventStream().hold());
    std::unique_ptr<SettingsWindow> settingsWindow = newSettingsWindow();
    // The host must end up inside the general tab once the view takes it as its account section.
    EXPECT_TRUE(view->findChild<GeneralSettingsTab*>("generalTab")->isAncestorOf(host));

    settingsWindow->show();
    EXPECT_FALSE(host->isVisible()) << "the default endpoint is not OpenRouter";
    settings.setApiKey("sk-1");
    // The key is set before the base URL, so the single key check that follows carries "Bearer
    // sk-1".
    settings.setApiBaseURL(serviceBase);
    EXPECT_TRUE(host->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());

    // Closing the window makes the view disappear, and through the connection in newSettingsWindow
    // this calls cancel. The test calls nothing on the host directly.
    settingsWindow->close();
    server.release();
    QTest::qWait(kQuietMSecs);
    EXPECT_EQ(host->viewModel().state().connection, OpenRouterConnectionState::loading());
    // The late answer leaves the state at loading, and the only key check is the one made before
    // closing.
    EXPECT_EQ(keyChecks(), QStringList{"Bearer sk-1"});
}

// The user types the base URL into the window and stops for a moment halfway: the refresh made
// there shows its failure, and the rest of the URL refreshes again where the requests now go.
TEST_F(OpenRouterAccountSectionHostTest, TypingOnAfterAPauseRefreshesWhereTheRequestsNowGo) {
    // The server's own port, split in the port case so the first half is a one-digit port.
    const QString port = QString::number(server.port());
    struct Case {
        const char* name;
        QString typed[2];  // before the pause, and after it
        QString failure;
        QStringList paths;
    };
    // In the path case, a base of ".../a" sends the key check to /a/v1/key, which the server has
    // no route for and answers with 404. No credits request follows that failure. In the port case
    // nothing reaches the server until the full port is typed, so only the final two paths appear.
    const Case cases[] = {
        {"the path",
         {server.baseUrl() + "/a", "pi/v1"},
         QString::fromUtf8("OpenRouter 请求失败（HTTP 404）：Request failed"),
         {"/a/v1/key", "/api/v1/key", "/api/v1/credits"}},
        // Nothing listens on a port of one digit.
        {"the port",
         {"http://127.0.0.1:" + port.left(1), port.mid(1) + "/api/v1"},
         QString::fromUtf8("无法连接 OpenRouter：Connection refused"),
         {"/api/v1/key", "/api/v1/credits"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps its requests across cases, so only the paths after this count belong to
        // the current case.
        const int earlierRequests = server.requestCount();
        settings.setApiKey("sk-1");
        // Starts each case from an empty base URL, with a cached balance of 3 for the final scope.
        // A fresh settings window and host replace the previous case's, which were destroyed at
        // the end of the last iteration.
        settings.setApiBaseURL("");
        cacheBalance("3");
        std::unique_ptr<SettingsWindow> settingsWindow = newSettingsWindow();
        settingsWindow->show();

        typeBaseURL(c.typed[0]);
        // Waits for the refresh made at the half-typed URL to settle in that case's failure.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host->viewModel().state().connection == OpenRouterConnectionState::disconnected(c.failure); },
            kWaitMSecs));
        EXPECT_TRUE(sectionShows("OpenRouter 连接失败"));
        EXPECT_TRUE(sectionShows(c.failure));
        // The cached balance stays in view with the stale-data label while the failure is shown.
        EXPECT_TRUE(sectionShows("旧数据"));

        typeBaseURL(c.typed[1]);
        // The two halves typed together must equal serviceBase exactly, so the second refresh
        // targets the routed service.
        EXPECT_EQ(settings.apiBaseURL(), serviceBase);
        ASSERT_TRUE(waitUntilConnected());
        EXPECT_TRUE(sectionShows("$17.50"));
        EXPECT_FALSE(sectionShows("OpenRouter 连接失败"));
        EXPECT_FALSE(sectionShows("旧数据"));
        // Compares only this case's requests against the expected paths, in order.
        EXPECT_EQ(requestedPaths().mid(earlierRequests), c.paths);
    }
}

// A message without a place to break (a long token the service echoes) wraps anywhere: the tab
// keeps the window's width, and the fields, the balance and the hot key stay in sight.
TEST_F(OpenRouterAccountSectionHostTest, AMessageWithoutBreaksWrapsInsideTheWindow) {
    // A 406-byte token with no break point, sent back inside a 401 error message.
    const QByteArray token = "Token_" + QByteArray(400, 'x');
    server.route("/api/v1/key", ScriptedResponse::withStatus(401, R"({"error":{"message":")" + token + R"("}})"));
    settings.setApiKey("sk-1");
    settings.setApiBaseURL(serviceBase);
    cacheBalance("3");
    std::unique_ptr<SettingsWindow> settingsWindow = newSettingsWindow();
    settingsWindow->show();
    // The section is expected to show the service's message after a fixed prefix containing the
    // status code.
    const QString message = QString::fromUtf8("OpenRouter 请求失败（HTTP 401）：") + QString::fromLatin1(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sectionShows(message); }, kWaitMSecs));
    QTest::qWait(50);  // the layout follows in a turn of the event loop

    const GeneralSettingsTab& tab = *testsupport::part<GeneralSettingsTab>(*view, "generalTab");
    // The window keeps its 520-pixel width, and the tab must not grow past it to fit the long
    // message.
    EXPECT_EQ(settingsWindow->width(), 520);
    EXPECT_LE(tab.width(), 520);
    const QWidget& viewport = *tab.findChild<QScrollArea*>()->viewport();
    QWidget* messagePart = sectionPartShowing(message);
    const std::pair<const char*, const QWidget*> parts[] = {
        {"key field", testsupport::part<QWidget>(tab, "apiKeyField")},
        {"base URL field", testsupport::part<QWidget>(tab, "baseURLField")},
        {"balance", sectionPartShowing("$3.00")},
        {"hot key", testsupport::part<QWidget>(tab, "hotkeyKeyCap")},
        {"message", messagePart},
    };
    for (const auto& [name, part] : parts) {
        ASSERT_TRUE(part) << name;
        // Each part's rectangle, mapped into the scroll area's viewport, must start at or after
        // its left edge and end at or before its right edge.
        const QRect inViewport(part->mapTo(&viewport, QPoint(0, 0)), part->size());
        EXPECT_GE(inViewport.left(), 0) << name;
        EXPECT_LE(inViewport.right(), viewport.rect().right()) << name;
    }
    // Tall enough for every line at its width.
    EXPECT_GE(messagePart->height(), messagePart->heightForWidth(messagePart->width()));
    // More than two lines tall, which shows the token really wrapped rather than being clipped to
    // one line.
    EXPECT_GT(messagePart->height(), 2 * messagePart->fontMetrics().height());
}

}  // namespace
}  // namespace ui
