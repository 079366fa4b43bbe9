/*
 * Tests sendChatRequest, which sends a ChatRequest through an AIService using a SettingsManager's
 * current settings. The cases cover settings read at the moment of sending, requests made before a
 * slow keyring has answered, a keyring that misses a given wait, and a waiting request that is
 * cancelled or replaced. The fixture points the base URL at the loopback server and sets the model
 * in shared defaults before any SettingsManager is built on them.
 */
#include "assistant/panel/ChatRequestSender.h"

#include "assistant/chat/AIService.h"
#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/SettingsManager.h"
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace assistant {
namespace {

using testsupport::delta;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;
using Json = nlohmann::json;

// This is long enough that only a request that never ends fails a wait.
constexpr int kWaitMSecs = 15000;

class ChatRequestSenderTest : public ::testing::Test {
protected:
    ChatRequestSenderTest() {
        network.setProxy(QNetworkProxy::NoProxy);
        // Set in the constructor, so the values are in place before each test body builds its
        // SettingsManager on these defaults.
        defaults.setString(SettingsManager::kApiBaseURLKey, server.baseUrl());
        defaults.setString(SettingsManager::kModelNameKey, "test-model");
    }

    // A keyring that answers after a pause, holding `key` when given.
    static void slowKeyring(platform::InMemoryKeychainStore& keyring, const char* key) {
        // A null key leaves the keyring empty, so after the delay the lookup finds no key.
        if (key) keyring.insert(QString::fromLatin1(KeychainHelper::kServiceIdentifier), "apiKey", key);
        // 200 ms is longer than the 50 ms checks below, so a request sent before the key is known
        // would show up on the server.
        keyring.setDelay(std::chrono::milliseconds(200));
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    platform::InMemoryDefaultsStore defaults;
};

TEST_F(ChatRequestSenderTest, TakesTheSettingsAsTheyAreWhenItSends) {
    platform::InMemoryKeychainStore keyring;
    SettingsManager settings(defaults, keyring);
    settings.setApiKey("sk-typed");
    settings.setEnableReasoning(true);
    AIService client(network);
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "ok")).done());
    sendChatRequest(client, settings, ChatRequest{"Be brief.", "text"});
    // The model changes after the call, but the body still names "test-model", so the settings are
    // read when sendChatRequest is called.
    settings.setModelName("later-model");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isLoading(); }, kWaitMSecs));
    ASSERT_EQ(server.requestCount(), 1);
    // Comparing parsed JSON makes the check independent of key order and spacing.
    const Json body = Json::parse(server.requests().back().body.toStdString());
    EXPECT_EQ(body["model"], "test-model");
    EXPECT_EQ(body["include_reasoning"], true);
    // The system prompt comes first, then the user text.
    EXPECT_EQ(body["messages"],
              Json::parse(R"([{"role":"system","content":"Be brief."},{"role":"user","content":"text"}])"));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-typed");
}

TEST_F(ChatRequestSenderTest, ARequestMadeBeforeTheKeyringAnswersWaitsForTheKey) {
    for (const bool stored : {true, false}) {
        platform::InMemoryKeychainStore slow;
        slowKeyring(slow, stored ? "sk-stored" : nullptr);
        SettingsManager fresh(defaults, slow);
        AIService client(network);
        if (stored) server.enqueue(ScriptedResponse::eventStream().data(delta("content", "ok")).done());
        const int before = server.requestCount();
        sendChatRequest(client, fresh, ChatRequest{"", "text"});
        // Loading starts at once, even while the request waits for the keyring.
        EXPECT_TRUE(client.isLoading());
        QTest::qWait(50);
        EXPECT_EQ(server.requestCount(), before) << "nothing is sent before the key is known";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isLoading(); }, kWaitMSecs));
        if (stored) {
            EXPECT_EQ(client.responseText(), "ok");
            EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-stored");
        } else {
            // With no key stored, the request ends with the missing-key message and nothing
            // reaches the server.
            EXPECT_EQ(client.errorMessage(), std::optional<QString>(QString::fromUtf8(AIService::kMissingKeyMessage)));
            EXPECT_EQ(server.requestCount(), before);
        }
    }
}

// A keyring that does not answer within the wait ends the request with a message, whether it never
// answers or answers late; a late key sends nothing.
TEST_F(ChatRequestSenderTest, ARequestEndsWithAMessageWhenTheKeyringDoesNotAnswer) {
    // One hour means the keyring never answers within the test; 400 ms means it answers, but after
    // the 100 ms wait has ended.
    for (const auto answersAfter : {std::chrono::milliseconds(std::chrono::hours(1)), std::chrono::milliseconds(400)}) {
        platform::InMemoryKeychainStore silent;
        silent.insert(QString::fromLatin1(KeychainHelper::kServiceIdentifier), "apiKey", "sk-stored");
        silent.setDelay(answersAfter);
        SettingsManager fresh(defaults, silent);
        AIService client(network);
        // The last argument is how long to wait for the keyring before giving up.
        sendChatRequest(client, fresh, ChatRequest{"", "text"}, std::chrono::milliseconds(100));
        EXPECT_TRUE(client.isLoading());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isLoading(); }, kWaitMSecs)) << "loading for ever";
        EXPECT_EQ(client.errorMessage(), std::optional<QString>(QString::fromUtf8(kKeyringSilentMessage)));
        // 500 ms outlasts the 400 ms keyring, so a late key would have arrived by now; still no
        // request is sent and loading stays off.
        QTest::qWait(500);
        EXPECT_EQ(server.requestCount(), 0);
        EXPECT_FALSE(client.isLoading());
    }
}

TEST_F(ChatRequestSenderTest, AWaitingRequestIsDroppedByACancelOrANewerRequest) {
    {
        platform::InMemoryKeychainStore slow;
        slowKeyring(slow, "sk-stored");
        SettingsManager fresh(defaults, slow);
        AIService client(network);
        sendChatRequest(client, fresh, ChatRequest{"", "cancelled"});
        // A cancel during the wait stops loading at once.
        client.cancel();
        EXPECT_FALSE(client.isLoading());
        // Waiting until the key has loaded, plus 50 ms more, shows that its arrival sends nothing
        // for the cancelled request.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.isApiKeyLoaded(); }, kWaitMSecs));
        QTest::qWait(50);
        EXPECT_EQ(server.requestCount(), 0);
        EXPECT_FALSE(client.isLoading());
    }
    platform::InMemoryKeychainStore slow;
    slowKeyring(slow, "sk-stored");
    SettingsManager fresh(defaults, slow);
    AIService client(network);
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "ok")).done());
    sendChatRequest(client, fresh, ChatRequest{"", "first"});
    // The second request replaces the first while both wait; the checks below expect one request,
    // carrying "second".
    sendChatRequest(client, fresh, ChatRequest{"", "second"});
    // Requiring a recorded request as well keeps the wait from ending at a moment when nothing has
    // been sent yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() > 0 && !client.isLoading(); }, kWaitMSecs));
    QTest::qWait(50);
    ASSERT_EQ(server.requestCount(), 1);
    const Json body = Json::parse(server.requests().back().body.toStdString());
    EXPECT_EQ(body["messages"].back()["content"], "second");
    EXPECT_EQ(client.responseText(), "ok");
}

}  // namespace
}  // namespace assistant
