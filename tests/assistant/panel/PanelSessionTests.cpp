/*
 * Tests PanelSession against a loopback HTTP server; each session gets a fresh id, the selected
 * text and its own AIService on the fixture's network manager. The tests check the starting state
 * and that phase and pin signals fire only on real changes. They also check that close stops a
 * streaming request without an error and does nothing the second time, and that the window
 * reference clears when the window object is destroyed. The fixture points the settings at the
 * server first, so chatSettings(settings) reads that URL and key when a request is sent.
 */
#include "assistant/panel/PanelSession.h"

#include "assistant/chat/AIService.h"
#include "assistant/panel/ChatRequestSender.h"
#include "assistant/settings/SettingsManager.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace assistant {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

class PanelSessionTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so defaults and keychain exist before settings takes
    // them. With no proxy, requests reach the loopback server directly.
    PanelSessionTest() : settings(defaults, keychain) {
        network.setProxy(QNetworkProxy::NoProxy);
        settings.setApiBaseURL(server.baseUrl());
        settings.setApiKey("sk-test");
    }

    // Each call makes a new id and a new AIService that shares the fixture's network manager.
    std::unique_ptr<PanelSession> makeSession(const QString& text = "selected") {
        return std::make_unique<PanelSession>(QUuid::createUuid(), text, std::make_unique<AIService>(network));
    }

    // Declared first, the server is destroyed last, after the network manager and the sessions'
    // clients.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    SettingsManager settings;
};

TEST_F(PanelSessionTest, StartsOnTheUnpinnedPromptListWithoutWindow) {
    const QUuid id = QUuid::createUuid();
    PanelSession session(id, "text", std::make_unique<AIService>(network));
    EXPECT_EQ(session.id(), id);
    EXPECT_EQ(session.selectedText(), "text");
    EXPECT_EQ(session.phase(), PanelPhase::promptList);
    EXPECT_EQ(session.pinState(), PinState::unpinned);
    EXPECT_EQ(session.window(), nullptr);
    EXPECT_FALSE(session.isClosed());
}

// The first setPhase repeats the starting promptList and emits nothing, and each repeated write
// emits nothing, which leaves one phase signal and two pin signals.
TEST_F(PanelSessionTest, AnnouncesOnlyActualChangesOfPhaseAndPinState) {
    auto session = makeSession();
    QSignalSpy phases(session.get(), &PanelSession::phaseChanged);
    QSignalSpy pins(session.get(), &PanelSession::pinStateChanged);

    session->setPhase(PanelPhase::promptList);
    session->setPhase(PanelPhase::response);
    session->setPhase(PanelPhase::response);
    session->setPinState(PinState::pinned);
    session->setPinState(PinState::pinned);
    session->setPinState(PinState::unpinned);

    ASSERT_EQ(phases.count(), 1);
    EXPECT_EQ(phases[0][0].value<PanelPhase>(), PanelPhase::response);
    ASSERT_EQ(pins.count(), 2);
    EXPECT_EQ(pins[0][0].value<PinState>(), PinState::pinned);
    EXPECT_EQ(pins[1][0].value<PinState>(), PinState::unpinned);
}

// The hold keeps the response open after "first", so the request is still streaming when close
// runs.
TEST_F(PanelSessionTest, ClosingStopsAStreamingRequestSilentlyAndOnlyOnce) {
    server.enqueue(ScriptedResponse::eventStream()
                       .data(R"({"choices":[{"delta":{"content":"first"}}]})")
                       .hold()
                       .data(R"({"choices":[{"delta":{"content":" late"}}]})")
                       .done());
    auto session = makeSession();
    AIService& client = session->aiService();
    client.sendRequest(chatSettings(settings), {}, "question");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.responseText() == "first"; }, 15000));

    // The spy is attached only now, so it counts only the loading writes caused by close.
    QSignalSpy loading(&client, &AIService::isLoadingChanged);
    session->close();
    EXPECT_TRUE(session->isClosed());
    EXPECT_FALSE(client.isLoading());
    EXPECT_FALSE(client.isReasoning());
    EXPECT_EQ(client.errorMessage(), std::nullopt);
    const int writesOfFirstClose = loading.count();

    session->close();
    EXPECT_EQ(loading.count(), writesOfFirstClose) << "a second close does nothing";

    // Releasing the held part and waiting 100 ms gives " late" the chance to arrive if the closed
    // request were still being read.
    server.release();
    QTest::qWait(100);
    EXPECT_EQ(client.responseText(), "first") << "nothing arrives after the close";
    EXPECT_EQ(client.errorMessage(), std::nullopt);
}

TEST_F(PanelSessionTest, HoldsItsWindowWeakly) {
    auto session = makeSession();
    auto window = std::make_unique<QObject>();
    session->setWindow(window.get());
    EXPECT_EQ(session->window(), window.get());
    // Destroying the QObject alone, without calling setWindow again, is enough for window() to
    // report nullptr.
    window.reset();
    EXPECT_EQ(session->window(), nullptr) << "a destroyed window is no longer referenced";
}

}  // namespace
}  // namespace assistant
