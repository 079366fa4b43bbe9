// The test server itself: what later tests rely on when they script it.
#include "tests/support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Each test gets its own server and network manager, so queued answers and recorded requests never
// carry over between tests.
class LoopbackHttpServerTest : public ::testing::Test {
protected:
    LoopbackHttpServerTest() { network.setProxy(QNetworkProxy::NoProxy); }

    // Adds a Content-Type and an X-Probe header, which the first test looks up in different letter
    // cases.
    QNetworkReply* post(const QByteArray& path, const QByteArray& body) {
        QNetworkRequest request(QUrl(server.baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("X-Probe", "one");
        return network.post(request, body);
    }

    // isFinished is checked first, because a spy created after finished would wait the full 10 s
    // and fail.
    static bool finish(QNetworkReply* reply) {
        return reply->isFinished() || QSignalSpy(reply, &QNetworkReply::finished).wait(10000);
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(LoopbackHttpServerTest, RecordsTheRequestAndStreamsTheScriptedChunks) {
    // Each data chunk comes out as "data: …\n\n", a comment as ": c\n\n", and done adds "data:
    // [DONE]\n\n"; the delay does not change the bytes received.
    server.enqueue(ScriptedResponse::eventStream().data("a").comment("c").delay(std::chrono::milliseconds(20)).done());
    QNetworkReply* reply = post("/v1/chat?x=1", R"({"k":1})");
    ASSERT_TRUE(finish(reply));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->rawHeader("Content-Type"), "text/event-stream");
    EXPECT_EQ(reply->readAll(), "data: a\n\n: c\n\ndata: [DONE]\n\n");

    ASSERT_EQ(server.requestCount(), 1);
    // target keeps the query string, while path() drops it.
    const RecordedRequest request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat?x=1");
    EXPECT_EQ(request.path(), "/v1/chat");
    // Header lookup ignores letter case, and an absent header gives a value that tests false.
    EXPECT_EQ(request.header("x-probe"), "one");
    EXPECT_EQ(request.header("CONTENT-TYPE"), "application/json");
    EXPECT_FALSE(request.header("X-Missing"));
    EXPECT_EQ(request.body, R"({"k":1})");
    reply->deleteLater();
}

TEST_F(LoopbackHttpServerTest, RoutesRepeatQueuedAnswersAreUsedOnceThen404) {
    // A route answers every request to its path. A queued answer serves one request to any other
    // path; after that, unmatched requests get 404.
    server.route("/models", ScriptedResponse::withStatus(200, R"({"data":[]})"));
    server.enqueue(ScriptedResponse::withStatus(503, "busy", "text/plain"));
    for (int i = 0; i < 2; ++i) {
        QNetworkReply* routed = network.get(QNetworkRequest(QUrl(server.baseUrl() + "/models")));
        ASSERT_TRUE(finish(routed));
        EXPECT_EQ(routed->readAll(), R"({"data":[]})");
        routed->deleteLater();
    }
    const int expected[] = {503, 404};
    for (int status : expected) {
        QNetworkReply* reply = post("/other", "");
        ASSERT_TRUE(finish(reply));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        reply->deleteLater();
    }
    // Four requests are recorded: the two routed ones, the 503 and the 404.
    EXPECT_EQ(server.requestCount(), 4);
}

TEST_F(LoopbackHttpServerTest, HoldsUntilReleasedAndCanCloseMidStream) {
    // hold stops the stream until release(); closeMidStream drops the connection without ending
    // the chunked body.
    server.enqueue(ScriptedResponse::eventStream().data("first").hold().data("second").closeMidStream());
    QNetworkReply* reply = post("/", "");
    QByteArray received;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { received += reply->readAll(); });
    // Waiting for exactly the first event, with the reply unfinished, shows that the hold keeps
    // back the second event.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received == "data: first\n\n"; }, 10000));
    EXPECT_FALSE(reply->isFinished());
    server.release();
    ASSERT_TRUE(finish(reply));
    received += reply->readAll();
    EXPECT_EQ(received, "data: first\n\ndata: second\n\n");
    EXPECT_NE(reply->error(), QNetworkReply::NoError) << "an unfinished chunked body is a transfer failure";
    reply->deleteLater();
}

}  // namespace
}  // namespace testsupport
