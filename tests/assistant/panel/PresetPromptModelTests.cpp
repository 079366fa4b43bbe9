/*
 * Tests PresetPromptModel, which turns a chosen preset or a typed instruction plus the selected
 * text into a chat request on a shared AIService. The model switches between the list face and the
 * response face, and drives a markdown render store and a scroll coordinator. The fixture records
 * each phase the model reports through its callback. recordCalls adds store resets, scroll state
 * writes, face changes and loading changes to the same list, so each test compares the exact order
 * of steps. Requests go to a loopback server that replays scripted event streams, and lastBody
 * parses the JSON of the last request received.
 */
#include "assistant/panel/PresetPromptModel.h"

#include "assistant/chat/AIService.h"
#include "assistant/settings/SettingsManager.h"
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace assistant {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;
using Json = nlohmann::json;

// Upper bound in milliseconds for each wait on the network or on the render store.
constexpr int kWaitMSecs = 15000;

using testsupport::delta;

class PresetPromptModelTest : public ::testing::Test {
protected:
    // settings and service are declared before model, so they exist when the model takes them. The
    // callback captures this and writes phases and calls, which are also declared before model.
    PresetPromptModelTest()
        : settings(defaults, keychain),
          service(network),
          model("SELECTED", service, settings, [this](PanelPhase phase) {
              phases.append(phase);
              calls << (phase == PanelPhase::response ? "phase:response" : "phase:promptList");
          }) {
        network.setProxy(QNetworkProxy::NoProxy);
        settings.setApiBaseURL(server.baseUrl());
        settings.setApiKey("sk-test");
        settings.setModelName("test-model");
        // Prompt 0 holds the {{text}} marker twice, while prompts 1 and 2 hold none. Their indexes
        // 0 to 2 are what digit keys 1 to 3 select.
        settings.setCustomPrompts({CustomPrompt::make("1", "Marked", "Before {{text}} and {{text}}"),
                                   CustomPrompt::make("2", "Plain", "Be brief."),
                                   CustomPrompt::make("3", "Third", "Third prompt")});
    }

    // Records the first write of the client after each mark as "send"/"cancel", and every
    // reset of the store and assignment of the scroll state.
    void recordCalls() {
        QObject::connect(&model.markdownRenderStore(), &MarkdownRenderStore::snapshotChanged, [this] {
            // Only a return to the empty snapshot counts as "reset"; the renders made while text
            // streams in are not recorded.
            if (model.markdownRenderStore().snapshot() == MarkdownRenderSnapshot::empty()) calls << "reset";
        });
        QObject::connect(&model.scrollCoordinator(), &ResponseScrollCoordinator::stateChanged, [this] {
            calls << (model.scrollCoordinator().state() == AutoScrollState::followingBottom ? "following" : "browsing");
        });
        QObject::connect(&model, &PresetPromptModel::faceChanged,
                         [this] { calls << (model.isShowingResponse() ? "face:response" : "face:list"); });
        QObject::connect(&service, &AIService::isLoadingChanged,
                         [this] { calls << (service.isLoading() ? "loading" : "not loading"); });
    }

    // The request count check keeps the wait from passing at once, since the service is also not
    // loading before the request starts.
    bool waitForRequestEnd() {
        return QTest::qWaitFor([&] { return server.requestCount() > 0 && !service.isLoading(); }, kWaitMSecs);
    }

    Json lastBody() const { return Json::parse(server.requests().back().body.toStdString()); }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    SettingsManager settings;
    AIService service;
    QList<PanelPhase> phases;
    QStringList calls;
    PresetPromptModel model;
};

// Prompt 1 has no marker, so its text goes out as the system message and the selection as the user
// message.
TEST_F(PresetPromptModelTest, PromptChoiceRunsItsStepsInOrder) {
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "Hi")).done());
    recordCalls();
    model.choosePrompt(settings.customPrompts().at(1));

    // The client's start writes not loading (its cancel) then loading: the request is sent after
    // the reset, the following and the phase.
    EXPECT_EQ(calls, (QStringList{"reset", "following", "face:response", "phase:response", "not loading", "loading"}));
    EXPECT_TRUE(model.isShowingResponse());
    EXPECT_EQ(model.activePrompt(), settings.customPrompts().at(1));

    ASSERT_TRUE(waitForRequestEnd());
    EXPECT_EQ(lastBody()["messages"],
              Json::parse(R"([{"role":"system","content":"Be brief."},{"role":"user","content":"SELECTED"}])"));
}

// Each {{text}} is replaced by the selection, and no system message is sent.
TEST_F(PresetPromptModelTest, MarkerPromptSendsOneUserMessage) {
    server.enqueue(ScriptedResponse::eventStream().done());
    model.choosePrompt(settings.customPrompts().at(0));
    ASSERT_TRUE(waitForRequestEnd());
    EXPECT_EQ(lastBody()["messages"], Json::parse(R"([{"role":"user","content":"Before SELECTED and SELECTED"}])"));
}

TEST_F(PresetPromptModelTest, CustomInstructionIsSentWithTheSelectionAndKept) {
    server.enqueue(ScriptedResponse::eventStream().done());
    recordCalls();

    // With an empty field, sendCustomPrompt leaves the face, the store, the scroll state and the
    // client untouched.
    model.sendCustomPrompt();  // empty field: nothing happens
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(model.isShowingResponse());

    model.setCustomInput("Shorter");
    model.sendCustomPrompt();
    EXPECT_EQ(calls, (QStringList{"reset", "following", "face:response", "phase:response", "not loading", "loading"}));
    EXPECT_TRUE(model.isCustomMode());
    EXPECT_FALSE(model.activePrompt());
    ASSERT_TRUE(waitForRequestEnd());
    // The instruction and the selection are joined by two line feeds into one user message.
    EXPECT_EQ(lastBody()["messages"], Json::parse(R"([{"role":"user","content":"Shorter\n\nSELECTED"}])"));

    model.back();
    EXPECT_FALSE(model.isShowingResponse());
    EXPECT_EQ(model.customInput(), "Shorter");
}

TEST_F(PresetPromptModelTest, BackCancelsResetsAndReturnsToTheList) {
    // The hold keeps the request loading after "Partial", so back has a running request to cancel.
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "Partial")).hold().done());
    model.choosePrompt(settings.customPrompts().at(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.responseText() == "Partial"; }, kWaitMSecs));
    model.setUserScrollingResponse(true);
    // A hand scroll 100 from the bottom is past the pause threshold of 24, so the coordinator
    // switches to browsing.
    model.responseScrolled(100);
    ASSERT_EQ(model.scrollCoordinator().state(), AutoScrollState::userBrowsing);

    calls.clear();
    recordCalls();
    model.back();
    server.release();
    // back cancels first, so "not loading" comes before the reset, the return to following, the
    // list face and the phase.
    EXPECT_EQ(calls, (QStringList{"not loading", "reset", "following", "face:list", "phase:promptList"}));
    EXPECT_FALSE(model.isShowingResponse());
    EXPECT_FALSE(model.isUserScrollingResponse());
    // The callback saw response when the prompt was chosen and promptList on back.
    EXPECT_EQ(phases, (QList<PanelPhase>{PanelPhase::response, PanelPhase::promptList}));
    // The received text stays in the client; the store shows nothing.
    EXPECT_EQ(service.responseText(), "Partial");
    EXPECT_EQ(model.markdownRenderStore().snapshot(), MarkdownRenderSnapshot::empty());
}

// The two deltas join into one source: a heading and a paragraph, which gives the two top-level
// blocks checked below.
TEST_F(PresetPromptModelTest, TheStoreFollowsTheAnswerAndEndsWithAFinalRender) {
    server.enqueue(ScriptedResponse::eventStream()
                       .data(delta("content", "# Title\n\n"))
                       .data(delta("content", "Some *text*."))
                       .done());
    model.choosePrompt(settings.customPrompts().at(2));
    ASSERT_TRUE(waitForRequestEnd());
    // The final render is waited for on its own, because it can arrive after loading has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.markdownRenderStore().snapshot().isFinal; }, kWaitMSecs));
    const MarkdownRenderSnapshot& snapshot = model.markdownRenderStore().snapshot();
    EXPECT_EQ(snapshot.source, "# Title\n\nSome *text*.");
    EXPECT_EQ(snapshot.topLevelBlockCount, 2);
}

TEST_F(PresetPromptModelTest, HandScrollsReachTheCoordinatorOnlyWhileTheUserScrolls) {
    // Without the user-scrolling flag, the distance does not reach the coordinator even when it is
    // past 24.
    model.responseScrolled(100);  // growing content, no hand on the scroll bar
    EXPECT_EQ(model.scrollCoordinator().state(), AutoScrollState::followingBottom);
    model.setUserScrollingResponse(true);
    model.responseScrolled(100);
    EXPECT_EQ(model.scrollCoordinator().state(), AutoScrollState::userBrowsing);
    // 5 is within the resume threshold of 8, so following resumes.
    model.responseScrolled(5);
    EXPECT_EQ(model.scrollCoordinator().state(), AutoScrollState::followingBottom);
}

TEST_F(PresetPromptModelTest, DigitKeysPickPromptsOnlyFromAnIdleList) {
    server.enqueue(ScriptedResponse::eventStream().done());

    // With three prompts, "4" is out of range; "0" names no prompt; "a" is no digit.
    EXPECT_FALSE(model.handleDigitKey("4"));  // three prompts
    EXPECT_FALSE(model.handleDigitKey("0"));
    EXPECT_FALSE(model.handleDigitKey("a"));

    model.setCustomInput("x");
    EXPECT_FALSE(model.handleDigitKey("2"));  // the digit belongs to the instruction
    EXPECT_FALSE(model.isShowingResponse());
    model.setCustomInput("");

    // Accepting the key chooses prompt index 1 and sends its request, which uses the one enqueued
    // response.
    EXPECT_TRUE(model.handleDigitKey("2"));
    EXPECT_EQ(model.activePrompt(), settings.customPrompts().at(1));
    // While the answer shows, digits go on to their widget.
    EXPECT_FALSE(model.handleDigitKey("1"));
    EXPECT_EQ(model.activePrompt(), settings.customPrompts().at(1));
    ASSERT_TRUE(waitForRequestEnd());
}

// Twelve prompts are set, but a key is one digit, so only prompts 1 to 9 can be picked.
TEST_F(PresetPromptModelTest, DigitKeysReachTheFirstNineOfTwelve) {
    QList<CustomPrompt> twelve;
    for (int i = 1; i <= 12; ++i) twelve.append(CustomPrompt::make("", QString::number(i), "P" + QString::number(i)));
    settings.setCustomPrompts(twelve);
    settings.setApiKey("");  // the request is refused at once; the face still turns
    for (int digit = 1; digit <= 9; ++digit) {
        ASSERT_TRUE(model.handleDigitKey(QString::number(digit))) << digit;
        EXPECT_EQ(model.activePrompt(), twelve.at(digit - 1));
        // With an empty key, the service sets its missing-key message without contacting the
        // server, which is why the request count stays 0.
        EXPECT_EQ(service.errorMessage(), QString::fromUtf8(AIService::kMissingKeyMessage));
        // back returns to the list face, so the next digit is accepted again.
        model.back();
    }
    EXPECT_EQ(server.requestCount(), 0);
}

}  // namespace
}  // namespace assistant
