/*
 * Tests the controller that fetches the model list, orders it with favourites first and keeps the
 * favourites and the current model in SettingsManager consistent. The fixture builds a
 * SettingsManager over in-memory stores, aimed at a loopback HTTP server with a non-empty key.
 * Network tests call fetchModels and then spin the event loop until isFetchingModels turns false.
 * Tests built on HeldFetcher record each fetch's completion and context, then deliver results
 * late, out of order or after cancellation, to show that only the newest fetch generation changes
 * the list. Captured stdout is compared line for line with the expected log.
 */
#include "assistant/settings/ModelSelectionController.h"

#include "assistant/network/NetworkSession.h"
#include "assistant/settings/SettingsManager.h"
#include "tests/support/HeldModelListFetcher.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/StallMeter.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace assistant {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

// Upper bound for each wait: qWaitFor returns as soon as its condition holds, so a passing test
// does not wait this long.
constexpr int kWaitMSecs = 15000;

using HeldFetcher = testsupport::HeldModelListFetcher;

// Members are built in declaration order, so server, defaults and keychain exist before settings
// is built from them and before the constructor body reads server.baseUrl().
class ModelSelectionControllerTest : public ::testing::Test {
protected:
    // A base URL and a non-empty key make canFetchModels hold in every fixture test; the tests of
    // missing values overwrite them.
    ModelSelectionControllerTest() : settings(defaults, keychain) {
        settings.setApiBaseURL(server.baseUrl());
        settings.setApiKey("sk-test");
    }

    // Starts a fetch over the network and returns once it has ended.
    void fetchAndWait(ModelSelectionController& controller) {
        // The busy flag must be set before fetchModels returns, before any event runs; the wait
        // below spins the event loop so the reply can arrive and end the fetch.
        controller.fetchModels();
        EXPECT_TRUE(controller.isFetchingModels());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isFetchingModels(); }, kWaitMSecs));
    }

    LoopbackHttpServer server;
    // One network session for every networkFetcher made in a test; it outlives the controllers,
    // which are locals declared later.
    const std::unique_ptr<QNetworkAccessManager> network = makeDirectSession();
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    SettingsManager settings;
};

TEST_F(ModelSelectionControllerTest, SuccessListsFavouritesFirstAndLogs) {
    settings.setFavoriteModels({"x", "y"});
    // The reply lists z, y, a. Favourite y leads because it is listed, x is left out because it is
    // not, and the rest follow in sorted order, giving y, a, z. The log reports the request URL
    // and the count, and the request carries the key as a Bearer token.
    server.route("/v1/models", ScriptedResponse::withStatus(200, R"({"data":[{"id":"z"},{"id":"y"},{"id":"a"}]})"));
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));

    testing::internal::CaptureStdout();
    fetchAndWait(controller);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(controller.availableModels(), (QStringList{"y", "a", "z"}));
    EXPECT_EQ(controller.fetchError(), std::nullopt);
    // The first fetch is generation 1; the tests of stale results rely on each fetchModels call
    // taking the next number.
    EXPECT_EQ(controller.fetchGeneration(), 1);
    EXPECT_EQ(log, "[zarvo] Fetching models from: " + server.baseUrl().toStdString() +
                       "/v1/models\n[zarvo] Fetched 3 models\n");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-test");
}

// A list of a million ids (14 MB, within the cap) is read, sorted and put in order while the
// interface goes on: the main thread only takes the bytes and the finished list.
TEST_F(ModelSelectionControllerTest, AMillionIdsAreFetchedWithoutStoppingTheInterface) {
    // A sanitized build, many times slower, reads fewer and only checks the order.
    const int kIds = testsupport::kSanitizedBuild ? 50'000 : 1'000'000;
    QByteArray body = R"({"data":[)";
    // Ids are i written in base 36, from kIds down to 1, so the body is in reverse order and the
    // controller has to sort it; 36^4 is above a million, so no id is longer than four characters.
    for (int i = kIds; i > 0; --i) body += R"({"id":")" + QByteArray::number(i, 36) + (i > 1 ? "\"}," : "\"}");
    body += "]}";
    settings.setFavoriteModels({"zz", "none"});
    server.route("/v1/models", ScriptedResponse::withStatus(200, body));
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    // The longest stall seen while the fetch runs is compared with 250 ms below, unless the build
    // is sanitized.
    const testsupport::StallMeter stalls;
    fetchAndWait(controller);
    const double stallMs = stalls.longestMs();

    const QStringList& models = controller.availableModels();
    ASSERT_EQ(models.size(), kIds);
    // "zz" is 35·36+35 = 1295 in base 36, so it is present at either size and comes first as the
    // only listed favourite. "none" would be 1,105,034, past both sizes, so it is left out.
    // Sorting by text then puts "1" before "10" (36), since a prefix sorts first.
    EXPECT_EQ(models.mid(0, 3), (QStringList{"zz", "1", "10"}));
    EXPECT_TRUE(std::is_sorted(models.begin() + 1, models.end()));
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(stallMs, 250) << "before, the main thread stopped for 3 s";
    }
}

// Ids of a megabyte (16 of them fit the list's cap) held the library sheet for seconds in text
// layout and at every keystroke of a search: no real id comes near the bound, so they never reach it.
TEST_F(ModelSelectionControllerTest, IdsPastTheBoundAreLeftOutAndCounted) {
    const qsizetype bound = ModelSelectionController::kMaxModelIdLength;
    // "vendor/" is 7 characters, so this id is exactly kMaxModelIdLength long and is kept; the
    // vendor prefix counts toward the bound.
    const QString atTheBound = "vendor/" + QString(bound - 7, 'm');
    settings.setFavoriteModels({"b"});
    HeldFetcher held;
    ModelSelectionController controller(settings, held.fetcher());
    controller.fetchModels();
    // The held fetcher records the call without answering it; calling its completion delivers the
    // result at once, so the log captured next holds only the completion's lines.
    ASSERT_EQ(held.calls.size(), 1u);
    testing::internal::CaptureStdout();
    // Of six ids, three are past the bound: the two megabyte ids and the "vendor/" id one
    // character longer than the bound. That leaves b first as the favourite, then a and atTheBound
    // in sorted order, and a count of 3 left out.
    held.calls[0].completion(QStringList{"a", QString(1024 * 1024, 'x'), atTheBound,
                                         "vendor/" + QString(bound - 6, 'm'), QString(1024 * 1024, 'y'), "b"});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(controller.availableModels(), (QStringList{"b", "a", atTheBound}));
    EXPECT_EQ(log, "[zarvo] Fetched 3 models\n[zarvo] Left out 3 model ids longer than 256 characters\n");
    EXPECT_EQ(controller.overlongModelCount(), 3);
}

TEST_F(ModelSelectionControllerTest, FailureShowsTheErrorAndKeepsTheList) {
    // enqueue answers successive requests in order: the first fetch gets the list with a, the
    // second gets the 500.
    server.enqueue(ScriptedResponse::withStatus(200, R"({"data":[{"id":"a"}]})"));
    server.enqueue(ScriptedResponse::withStatus(500, R"({"error":{"message":"upstream down"}})"));
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    fetchAndWait(controller);

    testing::internal::CaptureStdout();
    fetchAndWait(controller);
    const std::string log = testing::internal::GetCapturedStdout();

    // The error text joins the HTTP status with the message taken from the body's error object.
    EXPECT_EQ(controller.fetchError(), "HTTP 500: upstream down");
    EXPECT_EQ(controller.availableModels(), QStringList{"a"});
    EXPECT_NE(log.find("[zarvo] Fetch models error: HTTP 500: upstream down\n"), std::string::npos) << log;

    // The next fetch clears the error as it starts.
    server.enqueue(ScriptedResponse::withStatus(200, R"({"data":[]})"));
    // Checked right after fetchModels returns, before any reply can arrive, so the error is
    // cleared when the fetch starts, not when it ends.
    controller.fetchModels();
    EXPECT_EQ(controller.fetchError(), std::nullopt);
}

TEST_F(ModelSelectionControllerTest, ABaseURLThatFormsNoURLFailsQuietly) {
    // A base URL that forms no URL still ends the fetch through the event loop: fetchAndWait's
    // check that a fetch is running right after fetchModels holds here too, and no request reaches
    // the server.
    settings.setApiBaseURL("::not a url::");
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    fetchAndWait(controller);
    ASSERT_TRUE(controller.fetchError());
    EXPECT_FALSE(controller.fetchError()->isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ModelSelectionControllerTest, SuccessChoosesTheFirstFavouriteWhenNoModelIsCurrent) {
    settings.setFavoriteModels({"b", "a"});
    settings.setModelName("");
    // The server lists only a, yet the empty current model becomes b, the first favourite, whether
    // listed or not.
    server.route("/v1/models", ScriptedResponse::withStatus(200, R"({"data":[{"id":"a"}]})"));
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    fetchAndWait(controller);
    EXPECT_EQ(settings.modelName(), "b");

    // A current model stays.
    settings.setModelName("a");
    fetchAndWait(controller);
    EXPECT_EQ(settings.modelName(), "a");
}

TEST_F(ModelSelectionControllerTest, NothingHappensWithoutKeyOrBaseURL) {
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    // Either a missing key or a missing base URL makes fetchModels do nothing: no log, no busy
    // flag and no new generation.
    for (auto [key, base] : {std::pair{"", "http://127.0.0.1:1"}, std::pair{"sk", ""}}) {
        settings.setApiKey(key);
        settings.setApiBaseURL(base);
        EXPECT_FALSE(controller.canFetchModels());
        testing::internal::CaptureStdout();
        controller.fetchModels();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(controller.isFetchingModels());
        EXPECT_EQ(controller.fetchGeneration(), 0);
    }
    // The test is on the raw text.
    settings.setApiKey("   ");
    settings.setApiBaseURL("x");
    EXPECT_TRUE(controller.canFetchModels());
}

TEST(ModelListURLText, TrimsSlashesAndAddsV1Once) {
    // Trailing slashes are trimmed and "/v1" is added only when the base does not already end in
    // it; a leading slash is trimmed as well, so "/relative/" becomes "relative/v1/models".
    const std::pair<const char*, const char*> cases[] = {
        {"https://api.example.com", "https://api.example.com/v1/models"},
        {"https://api.example.com/", "https://api.example.com/v1/models"},
        {"https://api.example.com/v1", "https://api.example.com/v1/models"},
        {"https://api.example.com/v1//", "https://api.example.com/v1/models"},
        {"/relative/", "relative/v1/models"},
    };
    for (const auto& [base, url] : cases) {
        EXPECT_EQ(ModelSelectionController::modelListURLText(base), url) << base;
    }
}

TEST_F(ModelSelectionControllerTest, ANewerFetchSupersedesTheRunningOne) {
    // The first response is held by the server until release(), so the first fetch stays open
    // while the second one runs.
    server.enqueue(ScriptedResponse::eventStream().hold().send(R"({"data":[{"id":"first"}]})"));
    server.enqueue(ScriptedResponse::withStatus(200, R"({"data":[{"id":"second"}]})"));
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    controller.fetchModels();
    // Waiting until the server has the first request makes the second fetch supersede a request
    // already sent, not one still queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    fetchAndWait(controller);
    server.release();
    EXPECT_EQ(controller.availableModels(), QStringList{"second"});
    // After the held reply is released, the list is still the second fetch's and the generation is
    // 2, one per fetchModels call.
    EXPECT_EQ(controller.fetchGeneration(), 2);
}

// The generation check holds even when a cancelled fetch still delivers its result.
TEST_F(ModelSelectionControllerTest, StaleResultsAreDroppedWhenCancellationDoesNotGetThrough) {
    HeldFetcher held;
    ModelSelectionController controller(settings, held.fetcher());

    controller.fetchModels();
    controller.fetchModels();
    ASSERT_EQ(held.calls.size(), 2u);
    // A null context means the superseded fetch's context object was destroyed when the second
    // fetch started.
    EXPECT_TRUE(held.calls[0].context.isNull()) << "the first fetch's transfer was not aborted";

    // The newer result arrives first. The old fetch's failure and list then arrive after it and
    // are dropped by the generation check: no log, no error and no change to the list.
    held.calls[1].completion(QStringList{"new"});
    testing::internal::CaptureStdout();
    held.calls[0].completion(RequestFailure(AIError::httpError(500, "old")));
    held.calls[0].completion(QStringList{"old"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a cancelled fetch logs nothing";
    EXPECT_EQ(controller.availableModels(), QStringList{"new"});
    EXPECT_EQ(controller.fetchError(), std::nullopt);
    EXPECT_FALSE(controller.isFetchingModels());
}

TEST_F(ModelSelectionControllerTest, EditingKeyOrURLInvalidatesAndIgnoresTheRunningFetch) {
    HeldFetcher held;
    ModelSelectionController controller(settings, held.fetcher());
    controller.fetchModels();
    held.calls[0].completion(QStringList{"a", "b"});
    ASSERT_EQ(controller.availableModels().size(), 2);

    controller.fetchModels();
    ASSERT_TRUE(controller.isFetchingModels());
    // Invalidating clears the list and the error, ends the busy state and destroys the running
    // fetch's context; a success or a failure delivered later changes nothing.
    controller.invalidateModelLibrary();
    EXPECT_TRUE(controller.availableModels().isEmpty());
    EXPECT_EQ(controller.fetchError(), std::nullopt);
    EXPECT_FALSE(controller.isFetchingModels());
    EXPECT_TRUE(held.calls[1].context.isNull());

    held.calls[1].completion(QStringList{"late"});
    held.calls[1].completion(RequestFailure(AIError::httpError(401, "late")));
    EXPECT_TRUE(controller.availableModels().isEmpty());
    EXPECT_EQ(controller.fetchError(), std::nullopt);
    EXPECT_FALSE(controller.isFetchingModels());
}

TEST_F(ModelSelectionControllerTest, ClosingTheWindowCancelsButLeavesTheBusyFlag) {
    HeldFetcher held;
    ModelSelectionController controller(settings, held.fetcher());
    controller.fetchModels();
    // cancelFetch ends the transfer's use of the result but leaves isFetchingModels true; a late
    // result is still not applied.
    controller.cancelFetch();
    EXPECT_TRUE(controller.isFetchingModels());
    held.calls[0].completion(QStringList{"late"});
    EXPECT_TRUE(controller.availableModels().isEmpty());
}

TEST_F(ModelSelectionControllerTest, AResultAfterTheControllerIsGoneIsIgnored) {
    HeldFetcher held;
    auto controller = std::make_unique<ModelSelectionController>(settings, held.fetcher());
    controller->fetchModels();
    // Destroying the controller destroys the fetch's context, so a completion delivered afterwards
    // must leave the settings as they were.
    controller.reset();
    EXPECT_TRUE(held.calls[0].context.isNull()) << "the fetch's context goes with the controller";
    const QStringList favouritesBefore = settings.favoriteModels();
    const QString modelBefore = settings.modelName();
    held.calls[0].completion(QStringList{"late"});  // must not touch the destroyed controller
    EXPECT_EQ(settings.favoriteModels(), favouritesBefore);
    EXPECT_EQ(settings.modelName(), modelBefore);
}

TEST_F(ModelSelectionControllerTest, AddingFollowsTheCurrentModelRule) {
    // One controller serves every case; each case first resets the favourites and the current
    // model in settings.
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    struct Case {
        QStringList favorites;
        QString current;
        QString added;
        QStringList expectedFavorites;
        QString expectedCurrent;
    };
    // The added id joins the favourites unless it is already there, and becomes current only when
    // the current model is not a favourite; an empty id changes neither.
    const Case cases[] = {
        // The current model is no favourite (the built-in default): the added one becomes current.
        {{}, "gpt-4o", "m", {"m"}, "m"},
        {{"a"}, "", "m", {"a", "m"}, "m"},
        // The current model is a favourite: only the favourites grow.
        {{"a"}, "a", "m", {"a", "m"}, "a"},
        // Already a favourite: it becomes current when the current model is none of them.
        {{"m"}, "other", "m", {"m"}, "m"},
        // An empty id changes nothing.
        {{"a"}, "other", "", {"a"}, "other"},
    };
    for (const Case& c : cases) {
        settings.setFavoriteModels(c.favorites);
        settings.setModelName(c.current);
        controller.addModel(c.added);
        EXPECT_EQ(settings.favoriteModels(), c.expectedFavorites) << c.added.toStdString();
        EXPECT_EQ(settings.modelName(), c.expectedCurrent) << c.added.toStdString();
    }
}

TEST_F(ModelSelectionControllerTest, RemovingTheCurrentModelChoosesTheNextFavourite) {
    ModelSelectionController controller(settings, ModelSelectionController::networkFetcher(*network));
    settings.setFavoriteModels({"a", "b"});
    settings.setModelName("a");
    // Removing the current model makes the first remaining favourite current, or the empty name
    // when none remain.
    controller.removeFavorite("a");
    EXPECT_EQ(settings.favoriteModels(), QStringList{"b"});
    EXPECT_EQ(settings.modelName(), "b");

    controller.removeFavorite("b");
    EXPECT_TRUE(settings.favoriteModels().isEmpty());
    EXPECT_EQ(settings.modelName(), "");

    // Removing another favourite leaves the current model.
    settings.setFavoriteModels({"a", "b"});
    settings.setModelName("b");
    // Removing a favourite that is not current leaves the current model as it is.
    controller.removeFavorite("a");
    EXPECT_EQ(settings.modelName(), "b");
}

}  // namespace
}  // namespace assistant
