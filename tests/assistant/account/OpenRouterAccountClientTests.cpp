/*
 * Tests OpenRouterAccountClient against scripted HTTP servers on the loopback. checkConnection
 * sends a GET to .../key and fetchAvailableBalance sends a GET to .../credits. Each builds its URL
 * from the trimmed base and sends the key in a Bearer header. Each hands back an
 * OpenRouterAccountCall handle and later passes a result, either a value or an
 * OpenRouterAccountFailure, to a completion that must not run inside the starting call. The tests
 * cover exact balances, payload shape, body and decompression limits, error statuses with the key
 * redacted, time-outs, bad URLs, same-origin redirects, keys that would break the header, and
 * cancelling versus destroying the handle.
 */
#include "assistant/account/OpenRouterAccountClient.h"

#include "assistant/network/JsonNesting.h"

#include "tests/support/GzipBomb.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/NetworkThreadLag.h"
#include "tests/support/QtWarningRecorder.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/StallMeter.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace assistant {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;
using Kind = OpenRouterAccountClientError::Kind;

// A generous wait, so a slow machine does not turn a late result into a failure.
constexpr int kWaitMSecs = 15000;
// The key body that the connection check accepts.
const QByteArray kKeyBody = R"({"data":{"label":"my key"}})";

class OpenRouterAccountClientTest : public ::testing::Test {
protected:
    // No proxy, so a system proxy setting cannot take over requests meant for the loopback
    // servers.
    OpenRouterAccountClientTest() { network.setProxy(QNetworkProxy::NoProxy); }

    // Starts a call whose completion stores the result, and checks that the completion did not run
    // at once. It then spins the event loop until the result arrives or waitMSecs pass. The handle
    // lives until await returns, because destroying it would suppress the completion; on time-out
    // a "no result" failure comes back so the test continues.
    template <typename Result, typename Start>
    static Result await(Start start, int waitMSecs = kWaitMSecs) {
        std::optional<Result> result;
        std::unique_ptr<OpenRouterAccountCall> call = start([&](const Result& value) { result = value; });
        EXPECT_FALSE(result) << "the completion ran inside the starting call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, waitMSecs));
        return result.value_or(OpenRouterAccountFailure::other("no result"));
    }

    // This overload takes the client to use, so a test can run a check on a client with a short
    // time-out.
    ConnectionCheckResult check(const QString& baseURL, const QString& apiKey, OpenRouterAccountClient& checking) {
        return await<ConnectionCheckResult>(
            [&](auto completion) { return checking.checkConnection(baseURL, apiKey, completion); });
    }
    ConnectionCheckResult check(const QString& baseURL, const QString& apiKey = "sk-test") {
        return check(baseURL, apiKey, client);
    }
    BalanceResult balance(const QString& baseURL, const QString& apiKey = "sk-test") {
        return await<BalanceResult>(
            [&](auto completion) { return client.fetchAvailableBalance(baseURL, apiKey, completion); });
    }

    // Members are destroyed in reverse order, so the client goes first, then the network manager
    // it was given, then the server.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    OpenRouterAccountClient client{network};
};

// Returns the failure alternative, or nullopt when the call succeeded.
template <typename Result>
std::optional<OpenRouterAccountFailure> failureOf(const Result& result) {
    if (const auto* failure = std::get_if<OpenRouterAccountFailure>(&result)) return *failure;
    return std::nullopt;
}

template <typename Result>
QString describe(const Result& result) {
    const std::optional<OpenRouterAccountFailure> failure = failureOf(result);
    return failure ? failure->localizedDescription() : QStringLiteral("<success>");
}

TEST_F(OpenRouterAccountClientTest, SendsAGetWithTheKeyToTheNormalizedPath) {
    struct Case {
        QString base;  // "{}" stands for the server's address
        bool credits;
        QByteArray target;
    };
    // Blanks and trailing slashes are trimmed, and /v1 is appended unless the path already ends in
    // a lowercase v1 segment: /api becomes /api/v1 but /V1 becomes /V1/v1; a space in the path is
    // percent-encoded.
    const Case cases[] = {
        {"  {}/api/v1///  ", false, "/api/v1/key"},
        {"{}/api", true, "/api/v1/credits"},
        {"{}/V1", false, "/V1/v1/key"},
        {"\t{}\n", true, "/v1/credits"},
        {"{}/my api/v1/", false, "/my%20api/v1/key"},
        {"{}/v1", true, "/v1/credits"},
    };
    for (const Case& c : cases) {
        const QString base = QString(c.base).replace("{}", server.baseUrl());
        if (c.credits) {
            server.enqueue(ScriptedResponse::withStatus(200, R"({"data":{"total_credits":1,"total_usage":0}})"));
            // The key has a leading blank and an inner blank; it is sent as given, so the header
            // holds "Bearer" plus a space plus the key.
            EXPECT_FALSE(failureOf(balance(base, " sk-with spaces"))) << base.toStdString();
        } else {
            server.enqueue(ScriptedResponse::withStatus(200, kKeyBody));
            EXPECT_FALSE(failureOf(check(base, " sk-with spaces"))) << base.toStdString();
        }
        const testsupport::RecordedRequest request = server.requests().back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, c.target) << base.toStdString();
        EXPECT_EQ(request.header("Authorization"), "Bearer  sk-with spaces");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_TRUE(request.body.isEmpty());
    }
    // One request per case, so neither call retries or sends an extra request.
    EXPECT_EQ(server.requestCount(), std::size(cases));
}

TEST_F(OpenRouterAccountClientTest, BalanceIsCreditsMinusUsageInExactDecimals) {
    struct Case {
        QByteArray body;
        const char* expected;
    };
    // 25 - 7.5 = 17.5; 0.3 - 0.1 is exactly 0.2; usage above credits gives -2.25 with extra fields
    // ignored; 12345678901234567890.125 - 0.001 = 12345678901234567890.124, more digits than a
    // double holds.
    const Case cases[] = {
        {R"({"data":{"total_credits":25,"total_usage":7.5}})", "17.5"},
        {R"({"data":{"total_credits":0.3,"total_usage":0.1}})", "0.2"},
        {R"({"data":{"total_credits":5,"total_usage":7.25,"other":[1]},"extra":{}})", "-2.25"},
        {R"({"data":{"total_credits":12345678901234567890.125,"total_usage":1E-3}})", "12345678901234567890.124"},
    };
    for (const Case& c : cases) {
        server.enqueue(ScriptedResponse::withStatus(200, c.body));
        const BalanceResult result = balance(server.baseUrl());
        ASSERT_TRUE(std::holds_alternative<Decimal>(result)) << describe(result).toStdString();
        EXPECT_EQ(std::get<Decimal>(result).toString(), c.expected);
    }
}

TEST_F(OpenRouterAccountClientTest, BodiesOfTheWrongShapeAreInvalidPayload) {
    // Bad shapes: no data, not JSON, empty, an array root, data as an array, usage missing,
    // credits as a string, usage null, credits out of range, and a well-formed body padded past
    // kMaxBodyBytes.
    const QByteArray invalidCredits[] = {
        "{}",
        "not json",
        "",
        "[]",
        R"({"data":[]})",
        R"({"data":{"total_credits":25}})",
        R"({"data":{"total_credits":"25","total_usage":1}})",
        R"({"data":{"total_credits":25,"total_usage":null}})",
        R"({"data":{"total_credits":1e999,"total_usage":1}})",
        QByteArray(R"({"data":{"total_credits":1,"total_usage":0},"pad":")") +
            QByteArray(OpenRouterAccountClient::kMaxBodyBytes, 'x') + "\"}",
    };
    for (const QByteArray& body : invalidCredits) {
        server.enqueue(ScriptedResponse::withStatus(200, body));
        EXPECT_EQ(describe(balance(server.baseUrl())), "OpenRouter 返回的数据格式无效。") << body.left(80).constData();
    }

    // data must be an object whose label, if present, is a string or null; a body nested
    // json::kMaxNesting deep is refused even though its data is fine.
    const std::pair<QByteArray, bool> keyBodies[] = {
        {R"({"data":{}})", true},
        {R"({"data":{"label":null}})", true},
        {kKeyBody, true},
        {R"({"data":{"label":5}})", false},
        {"{}", false},
        {R"({"data":"x"})", false},
        {"<html></html>", false},
        // Nested past the bound: not read at all.
        {R"({"data":{"label":"deep"},"x":)" + QByteArray(json::kMaxNesting, '[') + QByteArray(json::kMaxNesting, ']') +
             "}",
         false},
    };
    for (const auto& [body, accepted] : keyBodies) {
        server.enqueue(ScriptedResponse::withStatus(200, body));
        const ConnectionCheckResult result = check(server.baseUrl());
        EXPECT_EQ(describe(result), accepted ? "<success>" : "OpenRouter 返回的数据格式无效。")
            << body.left(80).constData();
    }
}

// However fast a server sends a body past the cap, and however busy the main thread is meanwhile,
// the call holds little more than the cap: the server waits for the client.
TEST_F(OpenRouterAccountClientTest, AFloodPastTheCapKeepsMemoryBounded) {
    // The server runs on its own thread, so it keeps sending while the main thread sleeps; it
    // sends 1024 chunks of 1 MiB inside an unclosed string.
    testsupport::LoopbackHttpServerThread fast;
    fast.server().enqueue(ScriptedResponse::eventStream()
                              .header("Content-Type", "application/json")
                              .send(R"({"data":{"pad":")")
                              .repeat(QByteArray(1024 * 1024, 'x'), 1024));
    const long long before = testsupport::residentBytes();
    // Resetting the peak makes the measured peak belong to this call alone.
    ASSERT_TRUE(testsupport::resetResidentPeak());
    std::optional<BalanceResult> result;
    const std::unique_ptr<OpenRouterAccountCall> call = client.fetchAvailableBalance(
        fast.server().baseUrl(), "sk-test", [&](const BalanceResult& value) { result = value; });
    QThread::msleep(300);  // a main thread busy elsewhere, as the network goes on
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWaitMSecs));
    const long long peak = testsupport::residentPeakBytes() - before;
    EXPECT_EQ(describe(*result), "OpenRouter 返回的数据格式无效。");
    // Sanitized builds carry extra memory overhead, so the bound is checked only in plain builds.
    if (!testsupport::kSanitizedBuild) {
        // 48 MiB against the 1 GiB the server offers.
        EXPECT_LT(peak, 48LL * 1024 * 1024) << "peak " << peak / (1024 * 1024) << " MiB";
    }
}

// Qt reports a body that stops inflating at once but signals the end of the transfer only when its
// time-out fires; the call ends at the report, and the transfer stops there.
TEST_F(OpenRouterAccountClientTest, ADecompressionBombEndsAtOnceWithItsMessage) {
    for (const auto coding : {testsupport::ContentCoding::gzip, testsupport::ContentCoding::deflate}) {
        ScriptedResponse response = ScriptedResponse::eventStream().header("Content-Type", "application/json");
        // 1LL << 30 is 1 GiB of inflated size, built around the given JSON text, once for gzip and
        // once for deflate.
        testsupport::addCompressedBomb(response, coding, R"({"data":{"label":"k"}} )", 1LL << 30);
        server.enqueue(std::move(response));
        // Collects Qt warnings raised during the call; none may appear.
        testsupport::QtWarningRecorder warnings;
        QElapsedTimer elapsed;
        elapsed.start();
        const ConnectionCheckResult result = await<ConnectionCheckResult>(
            [&](auto completion) { return client.checkConnection(server.baseUrl(), "sk-test", completion); },
            2 * static_cast<int>(OpenRouterAccountClient::kDefaultTimeout * 1000));
        const qint64 ms = elapsed.elapsed();
        std::printf("[ measure  ] account, %s bomb: message after %lld ms\n",
                    coding == testsupport::ContentCoding::gzip ? "gzip" : "deflate", static_cast<long long>(ms));
        EXPECT_EQ(failureOf(result),
                  OpenRouterAccountFailure(OpenRouterAccountClientError::transport("Decompression failed")));
        // Ending within a third of the time-out shows that the call stopped at the decompression
        // report.
        EXPECT_LT(ms, OpenRouterAccountClient::kDefaultTimeout * 1000 / 3) << "well before the transfer time-out";
        // The connection count dropping to zero shows that the transfer was aborted, not left
        // running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 5000)) << "the transfer goes on";
        EXPECT_EQ(warnings.messages, QStringList()) << warnings.messages.join("\n").toStdString();
    }
}

TEST_F(OpenRouterAccountClientTest, ErrorStatusesCarryTheServiceMessageWithTheKeyRedacted) {
    struct Case {
        int status;
        QByteArray body;
        QString apiKey;
        QString description;
    };
    // Each literal, case-sensitive occurrence of the key becomes [REDACTED], and an empty key
    // redacts nothing; a non-JSON body, an error without a message, an error that is a string, or
    // a message outside "error" falls back to "Request failed".
    const Case cases[] = {
        {401, R"json({"error":{"message":"Key sk-or-1 is invalid (sk-or-1)","code":401}})json", "sk-or-1",
         "OpenRouter 请求失败（HTTP 401）：Key [REDACTED] is invalid ([REDACTED])"},
        {402, R"({"error":{"message":"Prefix SK-OR-1 differs in case"}})", "sk-or-1",
         "OpenRouter 请求失败（HTTP 402）：Prefix SK-OR-1 differs in case"},
        {403, R"({"error":{"message":"no key given"}})", "", "OpenRouter 请求失败（HTTP 403）：no key given"},
        {502, "<html>Bad gateway</html>", "sk-or-1", "OpenRouter 请求失败（HTTP 502）：Request failed"},
        {500, R"({"error":{"code":1}})", "sk-or-1", "OpenRouter 请求失败（HTTP 500）：Request failed"},
        {429, R"({"error":"sk-or-1"})", "sk-or-1", "OpenRouter 请求失败（HTTP 429）：Request failed"},
        {404, R"({"message":"not here"})", "sk-or-1", "OpenRouter 请求失败（HTTP 404）：Request failed"},
    };
    for (const Case& c : cases) {
        server.enqueue(ScriptedResponse::withStatus(c.status, c.body));
        const ConnectionCheckResult checked = check(server.baseUrl(), c.apiKey);
        server.enqueue(ScriptedResponse::withStatus(c.status, c.body));
        const BalanceResult fetched = balance(server.baseUrl(), c.apiKey);
        // Both calls must describe the same status and body identically.
        for (const QString& description : {describe(checked), describe(fetched)}) {
            EXPECT_EQ(description, c.description);
        }
        const std::optional<OpenRouterAccountFailure> failure = failureOf(checked);
        ASSERT_TRUE(failure && failure->clientError());
        // The text after the full-width colon must equal the message carried by the httpStatus
        // error.
        EXPECT_EQ(*failure->clientError(), OpenRouterAccountClientError::httpStatus(
                                               c.status, c.description.mid(c.description.indexOf("：") + 1)));
    }
}

TEST_F(OpenRouterAccountClientTest, ATransferThatHangsPastTheTimeOutTimesOut) {
    // A time-out of 0.3 seconds keeps both hangs short.
    OpenRouterAccountClient impatient(network, 0.3);
    // A server that accepts the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // And one that sends its head, then stops.
    server.enqueue(ScriptedResponse::eventStream().hold());

    // A stall before any response and a stall after the head both end as timedOut, not as a
    // cancellation.
    for (const QString& base : {QString("http://127.0.0.1:%1").arg(silent.serverPort()), server.baseUrl()}) {
        const ConnectionCheckResult result = check(base, "sk-test", impatient);
        const std::optional<OpenRouterAccountFailure> failure = failureOf(result);
        ASSERT_TRUE(failure) << base.toStdString();
        EXPECT_FALSE(failure->isCancellation());
        EXPECT_EQ(failure->clientError(), OpenRouterAccountClientError::timedOut());
        EXPECT_EQ(failure->localizedDescription(), "连接 OpenRouter 超时。");
    }
    server.release();
}

TEST_F(OpenRouterAccountClientTest, AClosedPortIsATransportFailure) {
    // A port found by listening and then closing the listener at the end of the block, so a
    // connection there is refused.
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    const BalanceResult result = balance(QString("http://127.0.0.1:%1/api/v1").arg(port));
    const std::optional<OpenRouterAccountFailure> failure = failureOf(result);
    ASSERT_TRUE(failure && failure->clientError());
    EXPECT_EQ(failure->clientError()->kind(), Kind::transport);
    EXPECT_FALSE(failure->clientError()->message().isEmpty());
    // The transport description is the fixed prefix followed by the message Qt reported.
    EXPECT_EQ(failure->localizedDescription(), "无法连接 OpenRouter：" + failure->clientError()->message());
}

TEST_F(OpenRouterAccountClientTest, BaseURLsThatFormNoHttpURLFailBeforeSending) {
    // Empty, blank, no scheme, a non-http scheme, no host, and a blank inside the host are all
    // refused before any request goes out.
    const QString bases[] = {
        "", "   ", "openrouter.ai/api/v1", "ftp://127.0.0.1/api", "http://", "http://exa mple.com/"};
    for (const QString& base : bases) {
        EXPECT_EQ(describe(check(base)), "OpenRouter API 地址无效。") << base.toStdString();
        EXPECT_EQ(describe(balance(base)), "OpenRouter API 地址无效。") << base.toStdString();
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(OpenRouterAccountClientTest, RedirectsStayOnTheSameOrigin) {
    LoopbackHttpServer elsewhere;
    elsewhere.enqueue(ScriptedResponse::withStatus(200, kKeyBody));
    // Another port is another origin, so the key check must fail rather than follow the redirect
    // and send the key there.
    server.route("/v1/key", ScriptedResponse::redirect(307, (elsewhere.baseUrl() + "/v1/key").toUtf8()));
    EXPECT_TRUE(failureOf(check(server.baseUrl())));
    EXPECT_EQ(elsewhere.requestCount(), 0) << "the key went to another origin";

    // The same origin is followed, with the key.
    server.route("/v1/key", ScriptedResponse::redirect(307, "/moved/key"));
    server.route("/moved/key", ScriptedResponse::withStatus(200, kKeyBody));
    EXPECT_EQ(describe(check(server.baseUrl())), "<success>");
    EXPECT_EQ(server.requests().back().target, "/moved/key");
    // The key is sent again on the same-origin hop.
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-test");
}

// On a loaded machine Qt's network thread can come late to delete the request a redirect answered;
// the key is still asked for once.
TEST_F(OpenRouterAccountClientTest, ARedirectAsksOnceWhenQtsNetworkThreadLags) {
    testsupport::NetworkThreadLag lag(std::chrono::milliseconds(200));
    // The lag is armed when the first request, the one answered by the redirect, reaches the
    // server.
    QObject::connect(&server, &LoopbackHttpServer::requestReceived, &server, [&] {
        if (server.requestCount() == 1) lag.delayNextEvent();
    });
    server.route("/v1/key", ScriptedResponse::redirect(307, "/moved/key"));
    server.route("/moved/key", ScriptedResponse::withStatus(200, kKeyBody));
    EXPECT_EQ(describe(check(server.baseUrl())), "<success>");
    QStringList targets;
    for (const testsupport::RecordedRequest& request : server.requests()) targets << QString::fromUtf8(request.target);
    // Exactly two requests, so the redirected path was asked for only once.
    EXPECT_EQ(targets, QStringList({"/v1/key", "/moved/key"}));
}

TEST_F(OpenRouterAccountClientTest, AKeyThatWouldBreakTheHeaderIsNeverSent) {
    // The CR LF would start a new header line; the call fails as a transport error before any
    // request, and the description does not echo the key.
    const QString key = "sk-or-1\r\nX-Injected: 1";
    const QString description = describe(check(server.baseUrl(), key));
    EXPECT_TRUE(description.startsWith("无法连接 OpenRouter：")) << description.toStdString();
    EXPECT_FALSE(description.contains("sk-or-1"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(OpenRouterAccountClientTest, CancellingReportsACancellationAndDestroyingReportsNothing) {
    // A held response keeps the transfer open, so the cancel hits a running call.
    server.enqueue(ScriptedResponse::eventStream().hold());
    std::optional<BalanceResult> cancelled;
    std::unique_ptr<OpenRouterAccountCall> call = client.fetchAvailableBalance(
        server.baseUrl(), "sk-test", [&](const BalanceResult& result) { cancelled = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, kWaitMSecs));
    call->cancel();
    // Cancellation is reported later from the event loop, not from inside cancel().
    EXPECT_FALSE(cancelled) << "the completion ran inside cancel()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.has_value(); }, kWaitMSecs));
    const std::optional<OpenRouterAccountFailure> failure = failureOf(*cancelled);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isCancellation());
    // A cancellation carries no client error.
    EXPECT_FALSE(failure->clientError());

    // A destroyed handle never calls back, whether the transfer was running or its failure was
    // already decided.
    int completions = 0;
    server.enqueue(ScriptedResponse::eventStream().hold());
    call = client.checkConnection(server.baseUrl(), "sk-test", [&](const ConnectionCheckResult&) { ++completions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 2; }, kWaitMSecs));
    // Destroys the handle while its transfer is still held open by the server.
    call.reset();
    // An ftp base fails at once, but its failure is still delivered later, so resetting the handle
    // here must drop it.
    call = client.checkConnection("ftp://nowhere", "sk-test", [&](const ConnectionCheckResult&) { ++completions; });
    call.reset();
    server.release();
    // Spinning the event loop for 200 ms gives any stray completion time to run before counting.
    QTest::qWait(200);
    EXPECT_EQ(completions, 0);
}

TEST(OpenRouterAccountClientError, Descriptions) {
    using Error = OpenRouterAccountClientError;
    // A negative status and an empty message are formatted as given.
    const std::pair<Error, QString> cases[] = {
        {Error::httpStatus(401, "M"), "OpenRouter 请求失败（HTTP 401）：M"},
        {Error::httpStatus(-1, ""), "OpenRouter 请求失败（HTTP -1）："},
        {Error::transport("T"), "无法连接 OpenRouter：T"},
        {Error::invalidURL(), "OpenRouter API 地址无效。"},
        {Error::invalidResponse(), "OpenRouter 返回了无效响应。"},
        {Error::invalidPayload(), "OpenRouter 返回的数据格式无效。"},
        {Error::timedOut(), "连接 OpenRouter 超时。"},
    };
    for (const auto& [error, description] : cases) EXPECT_EQ(error.errorDescription(), description);
    EXPECT_EQ(OpenRouterAccountFailure(Error::timedOut()).localizedDescription(), "连接 OpenRouter 超时。");
    // Errors with the same status but different messages are not equal.
    EXPECT_NE(Error::httpStatus(401, "a"), Error::httpStatus(401, "b"));
}

TEST(OpenRouterAccountClientRedaction, ReplacesEveryLiteralOccurrenceOfANonEmptyKey) {
    // Matching is case-sensitive, so "Kk" keeps its K and only the lowercase k is replaced.
    EXPECT_EQ(OpenRouterAccountClient::redacted("k k Kk k", "k"), "[REDACTED] [REDACTED] K[REDACTED] [REDACTED]");
    // The key is matched literally, not as a pattern, so "a+b" is left alone.
    EXPECT_EQ(OpenRouterAccountClient::redacted("a.b a+b", "a.b"), "[REDACTED] a+b");
    EXPECT_EQ(OpenRouterAccountClient::redacted("text", ""), "text");
}

}  // namespace
}  // namespace assistant
