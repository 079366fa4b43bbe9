/*
 * Tests AIService::fetchModels end to end against a loopback HTTP server. They cover the sorted,
 * de-duplicated id list, the user-facing text of each failure, the size and nesting caps,
 * decompression bombs, memory use under a flood, and what happens when the caller's context object
 * is destroyed. A fixture pairs a direct network session with a fresh server for each test. Its
 * fetch helper starts a request, then spins the event loop until the callback has stored a result.
 * Tests queue scripted responses on the server before fetching, and the server serves them in
 * order.
 */
#include "assistant/chat/AIService.h"

#include "assistant/network/JsonNesting.h"
#include "assistant/network/NetworkSession.h"
#include "tests/support/GzipBomb.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/QtWarningRecorder.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/StallMeter.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace assistant {
namespace {

using testsupport::gzipBomb;
using testsupport::LoopbackHttpServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

// Upper bound for each event-loop wait, so a fetch that never answers fails the test instead of
// hanging it.
constexpr int kWaitMSecs = 15000;

// Each test gets its own session and server. Responses enqueued on the server are consumed one per
// request.
class AIServiceFetchModelsTest : public ::testing::Test {
protected:
    const std::unique_ptr<QNetworkAccessManager> network = makeDirectSession();

    // Returns nullopt, with a recorded failure, if no answer comes within kWaitMSecs. The default
    // key shows up in the request as "Bearer sk-test".
    std::optional<ModelListResult> fetch(const QString& base, const QString& key = "sk-test") {
        std::optional<ModelListResult> result;
        // The context lives only for this call, so the callback can only deliver while the wait
        // below is running.
        QObject context;
        AIService::fetchModels(*network, base, key, &context, [&](const ModelListResult& r) { result = r; });
        // qWaitFor processes events, which lets the reply and the callback run on this thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWaitMSecs));
        return result;
    }

    LoopbackHttpServer server;
};

// Each id once: an endpoint that lists one twice (or a hundred thousand times) lists one model.
TEST_F(AIServiceFetchModelsTest, ListsTheIdsSortedCaseSensitivelyEachOnce) {
    // Entries without a string id ({"name":"x"}, {"id":3}) are dropped and the repeated "a"
    // appears once. The sort is case-sensitive, so "A" (0x41) comes before "a" (0x61).
    server.route("/v1/models",
                 ScriptedResponse::withStatus(
                     200, R"({"data":[{"id":"b"},{"id":"A"},{"id":"a"},{"name":"x"},{"id":3},{"id":"a"}]})"));
    // A base ending in "/v1/" still yields the target "/v1/models", with no doubled slash.
    auto result = fetch(server.baseUrl() + "/v1/");
    ASSERT_TRUE(result && std::holds_alternative<QStringList>(*result));
    EXPECT_EQ(std::get<QStringList>(*result), (QStringList{"A", "a", "b"}));
    const RecordedRequest request = server.requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/v1/models");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test");
}

TEST_F(AIServiceFetchModelsTest, OddBodiesAndErrorStatuses) {
    // A list of one model whose member "x" nests `levels` arrays within its object.
    const auto nested = [](int levels) {
        return R"({"data":[{"id":"a","x":)" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}]}";
    };
    struct Case {
        int status;
        QByteArray body;
        std::optional<QStringList> models;  // else the failure's text
        QString failure;
    };
    // A 200 whose body has no usable array gives an empty list, not a failure. For example, a
    // single non-object element (7) empties the whole list, even though "a" is valid.
    const Case cases[] = {
        {200, R"({"object":"list"})", QStringList{}, {}},
        {200, R"({"data":"none"})", QStringList{}, {}},
        {200, R"({"data":[{"id":"a"},7]})", QStringList{}, {}},
        {200, R"([{"id":"a"}])", QStringList{}, {}},
        {401, R"({"error":{"message":"Invalid key"}})", std::nullopt, "HTTP 401: Invalid key"},
        {500, R"({"error":"boom"})", std::nullopt, "HTTP 500: Request failed"},
        {502, "<html>bad gateway</html>", std::nullopt, "HTTP 502: Request failed"},
        // Read up to the nesting bound (the outer object and "data" are two levels, an element
        // three); past it, refused before anything is built.
        {200, nested(json::kMaxNesting - 3), QStringList{"a"}, {}},
        {200, nested(json::kMaxNesting - 2), std::nullopt, AIError::modelListTooDeep().errorDescription()},
        {200, QByteArray(4 * 1024 * 1024, '['), std::nullopt, AIError::modelListTooDeep().errorDescription()},
    };
    // Each case queues exactly one response, so the fetch in the same iteration receives it.
    for (const Case& c : cases) {
        server.enqueue(ScriptedResponse::withStatus(c.status, c.body));
        auto result = fetch(server.baseUrl());
        ASSERT_TRUE(result);
        if (c.models) {
            ASSERT_TRUE(std::holds_alternative<QStringList>(*result)) << c.body.constData();
            EXPECT_EQ(std::get<QStringList>(*result), *c.models);
        } else {
            ASSERT_TRUE(std::holds_alternative<RequestFailure>(*result)) << c.body.constData();
            EXPECT_EQ(std::get<RequestFailure>(*result).localizedDescription(), c.failure);
        }
    }
}

// A 103 Early Hints response with a Link header comes before the real 200. The fetch reports
// interimResponse(103) rather than the list that follows it.
TEST_F(AIServiceFetchModelsTest, AnEarlyHintIsNotTakenForTheListsStatus) {
    server.enqueue(ScriptedResponse::withStatus(200, R"({"data":[{"id":"a"}]})").interim(103, {{"Link", "</x>"}}));
    auto result = fetch(server.baseUrl());
    ASSERT_TRUE(result && std::holds_alternative<RequestFailure>(*result));
    EXPECT_EQ(std::get<RequestFailure>(*result), RequestFailure(AIError::interimResponse(103)));
}

// The third body is JSON cut off mid-array. Like plain text, it is a decoding failure with a fixed
// sentence.
TEST_F(AIServiceFetchModelsTest, FailuresBeforeAndAfterTheTransfer) {
    // A body that is no JSON says so in a sentence, not in the parser's words.
    for (const char* body : {"not json", "Service unavailable\n", R"({"data":[)"}) {
        server.enqueue(ScriptedResponse::withStatus(200, body, "text/plain"));
        auto notJson = fetch(server.baseUrl());
        ASSERT_TRUE(notJson && std::holds_alternative<RequestFailure>(*notJson));
        EXPECT_EQ(std::get<RequestFailure>(*notJson).kind(), RequestFailure::Kind::decoding);
        EXPECT_EQ(std::get<RequestFailure>(*notJson).localizedDescription(),
                  "The data couldn’t be read because it isn’t in the correct format.")
            << body;
    }

    // The bad base URL and the key containing a newline both fail before anything is sent. That is
    // why the request count stays at the three bodies above.
    auto badBase = fetch("not a url");
    ASSERT_TRUE(badBase && std::holds_alternative<RequestFailure>(*badBase));
    EXPECT_EQ(std::get<RequestFailure>(*badBase), RequestFailure(AIError::invalidBaseURL()));

    auto badKey = fetch(server.baseUrl(), "sk\nx");
    ASSERT_TRUE(badKey && std::holds_alternative<RequestFailure>(*badKey));
    EXPECT_EQ(std::get<RequestFailure>(*badKey), RequestFailure(AIError::invalidAPIKey()));
    EXPECT_EQ(server.requestCount(), 3);
}

// Whole entries are appended until the body exceeds kMaxModelListBytes, and then the body is
// closed validly. Only its size can make it fail.
TEST_F(AIServiceFetchModelsTest, BodiesPastTheirCapOrFailingOnTheWayAreNoList) {
    QByteArray huge = R"({"data":[)";
    while (huge.size() <= AIService::kMaxModelListBytes) huge += R"({"id":"model"},)";
    huge += R"({"id":"last"}]})";
    server.enqueue(ScriptedResponse::withStatus(200, huge));
    auto tooLarge = fetch(server.baseUrl());
    ASSERT_TRUE(tooLarge && std::holds_alternative<RequestFailure>(*tooLarge));
    EXPECT_EQ(std::get<RequestFailure>(*tooLarge), RequestFailure(AIError::modelListTooLarge()));

    // A gzip body that inflates to 64 MiB of spaces. It is reported as a transport failure, not as
    // too large or undecodable.
    ScriptedResponse bomb = ScriptedResponse::withStatus(200, gzipBomb(" ", 64 * 1024 * 1024));
    bomb.header("Content-Encoding", "gzip");
    server.enqueue(std::move(bomb));
    auto inflated = fetch(server.baseUrl());
    ASSERT_TRUE(inflated && std::holds_alternative<RequestFailure>(*inflated));
    EXPECT_EQ(std::get<RequestFailure>(*inflated).kind(), RequestFailure::Kind::transport);
    EXPECT_EQ(std::get<RequestFailure>(*inflated).localizedDescription(), "Decompression failed");
}

// Qt reports a body that stops inflating at once but signals the end of the transfer only when its
// time-out fires; the fetch ends at the report, and the transfer stops there.
TEST_F(AIServiceFetchModelsTest, ADecompressionBombEndsAtOnceWithItsMessage) {
    // Each coding sends a bomb that inflates toward 1 GiB (1 << 30) of repeated entries. The
    // response is built as a stream but relabelled as JSON.
    for (const auto coding : {testsupport::ContentCoding::gzip, testsupport::ContentCoding::deflate}) {
        ScriptedResponse response = ScriptedResponse::eventStream().header("Content-Type", "application/json");
        testsupport::addCompressedBomb(response, coding, R"({"id":"model"},)", 1LL << 30);
        server.enqueue(std::move(response));
        testsupport::QtWarningRecorder warnings;
        std::optional<ModelListResult> result;
        QObject context;
        QElapsedTimer elapsed;
        elapsed.start();
        AIService::fetchModels(*network, server.baseUrl(), "sk-test", &context,
                               [&](const ModelListResult& r) { result = r; });
        // The wait allows twice the transfer time-out, so a slow result is still measured. The
        // check below then requires under a third of it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2 * AIService::kModelListTimeoutMSecs));
        const qint64 ms = elapsed.elapsed();
        // Prints the measured time to the test log for comparison between runs. It asserts
        // nothing.
        std::printf("[ measure  ] model list, %s bomb: message after %lld ms\n",
                    coding == testsupport::ContentCoding::gzip ? "gzip" : "deflate", static_cast<long long>(ms));
        ASSERT_TRUE(std::holds_alternative<RequestFailure>(*result));
        EXPECT_EQ(std::get<RequestFailure>(*result).localizedDescription(), "Decompression failed");
        EXPECT_LT(ms, AIService::kModelListTimeoutMSecs / 3) << "well before the transfer time-out";
        // The server's connection count falling to zero shows the client dropped the transfer
        // rather than waiting for the time-out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 5000)) << "the transfer goes on";
        // The recorder collects Qt warnings issued during this iteration; none are expected.
        EXPECT_EQ(warnings.messages, QStringList()) << warnings.messages.join("\n").toStdString();
    }
}

// However fast a server sends a list past its cap, and however busy the main thread is meanwhile,
// the fetch holds little more than the cap: the server waits for the client.
TEST_F(AIServiceFetchModelsTest, AFloodPastTheCapKeepsMemoryBounded) {
    // The server runs on its own thread, so it keeps writing while the main thread sleeps below.
    testsupport::LoopbackHttpServerThread fast;
    // An opening bracket followed by 1024 chunks of 1 MiB of spaces: about 1 GiB that never
    // closes.
    fast.server().enqueue(ScriptedResponse::eventStream()
                              .header("Content-Type", "application/json")
                              .send(R"({"data":[)")
                              .repeat(QByteArray(1024 * 1024, ' '), 1024));
    // Baseline memory is taken and the peak is reset, so the peak below measures only this fetch.
    const long long before = testsupport::residentBytes();
    ASSERT_TRUE(testsupport::resetResidentPeak());
    std::optional<ModelListResult> result;
    QObject context;
    AIService::fetchModels(*network, fast.server().baseUrl(), "sk-test", &context,
                           [&](const ModelListResult& r) { result = r; });
    // Blocks the main thread's event loop while the flood arrives. Memory stays bounded only if
    // the client stops reading and the server has to wait.
    QThread::msleep(300);  // a main thread busy elsewhere, as the network goes on
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWaitMSecs));
    const long long peak = testsupport::residentPeakBytes() - before;
    ASSERT_TRUE(std::holds_alternative<RequestFailure>(*result));
    EXPECT_EQ(std::get<RequestFailure>(*result), RequestFailure(AIError::modelListTooLarge()));
    // The memory bound is checked only in builds that are not sanitized.
    if (!testsupport::kSanitizedBuild) {
        // 64 MiB leaves headroom over the 16 MiB list cap, but is far below the 1 GiB the server
        // offers.
        EXPECT_LT(peak, 64LL * 1024 * 1024) << "peak " << peak / (1024 * 1024) << " MiB";
    }
}

TEST_F(AIServiceFetchModelsTest, DestroyingTheContextAbortsWithoutCompletion) {
    // hold() keeps the response back until release(), so the context can be destroyed while the
    // request is in flight.
    server.enqueue(ScriptedResponse::eventStream().hold().send(R"({"data":[{"id":"late"}]})"));
    bool completed = false;
    auto context = std::make_unique<QObject>();
    AIService::fetchModels(*network, server.baseUrl(), "sk-test", context.get(),
                           [&](const ModelListResult&) { completed = true; });
    // Waits until the server has seen the request, so destroying the context aborts a live fetch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    context.reset();
    server.release();
    // A later fetch completing shows the event loop went on past the first one's answer.
    server.enqueue(ScriptedResponse::withStatus(200, R"({"data":[]})"));
    EXPECT_TRUE(fetch(server.baseUrl()));
    EXPECT_FALSE(completed);
}

// A plain test with no server, checking only the text each failure shows the user.
TEST(AIServiceFetchModels, FailuresTellTheUserWhatWentWrong) {
    struct Case {
        RequestFailure failure;
        const char* text;
    };
    // The strings are compared exactly after decoding as UTF-8. The size and depth messages state
    // their caps as 16 MiB and 512.
    const Case cases[] = {
        {AIError::httpError(401, "Invalid key"), "HTTP 401: Invalid key"},
        {AIError::invalidBaseURL(), "API Base URL 不是有效的网址，请在设置中检查。"},
        {AIError::unsupportedURLScheme(), "API Base URL 必须以 http:// 或 https:// 开头。"},
        {AIError::invalidAPIKey(), "API Key 含有换行等控制字符，请在设置中重新填写。"},
        {AIError::modelListTooLarge(), "模型列表超过 16 MiB 的上限，未能读取。"},
        {AIError::modelListTooDeep(), "模型列表嵌套超过 512 层，未能读取。"},
        {AIError::interimResponse(103), "服务器先发来了 HTTP 103 临时响应，其后的正式回答未能读取。"},
        {RequestFailure::transport("Connection refused"), "Connection refused"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.failure.localizedDescription(), QString::fromUtf8(c.text)) << c.text;
}

}  // namespace
}  // namespace assistant
