/*
 * Runs real GETs against the loopback server and checks how transferEnd sorts a finished reply. A
 * reply is a response with its status, an interim status, a network failure with status 0, or a
 * time-out that carries no error text. fetch sets a transfer timeout for each request and waits up
 * to 15 s, longer than the default 10 s, so the wait ends only after Qt's own timer.
 */
#include "assistant/network/TransferEnd.h"

#include "assistant/network/Http.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtPrinters.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace assistant::http {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

class TransferEndTest : public ::testing::Test {
protected:
    TransferEndTest() { network.setProxy(QNetworkProxy::NoProxy); }

    TransferEnd fetch(const QString& url, int timeoutMSecs = 10'000) {
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(timeoutMSecs);
        QNetworkReply* reply = network.get(request);
        if (!reply->isFinished()) {
            EXPECT_TRUE(QSignalSpy(reply, &QNetworkReply::finished).wait(15'000)) << url.toStdString();
        }
        const TransferEnd end = transferEnd(*reply);
        reply->deleteLater();
        return end;
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(TransferEndTest, TellsTheNetworksFailuresFromTheResponsesOwn) {
    struct Case {
        const char* name;
        std::function<ScriptedResponse()> response;
        TransferEnd::Kind kind;
        int status;
        bool hasError;
    };
    // A 401 is still a response, with an error. A 103 early hint ends as interim with status 103.
    // A gzip header on a body that is not gzip is a 200 response with an error. A Content-Length
    // the body never reaches is a network failure with status 0.
    const Case cases[] = {
        {"a good answer", [] { return ScriptedResponse::withStatus(200, "{}"); }, TransferEnd::Kind::response, 200,
         false},
        {"an error status", [] { return ScriptedResponse::withStatus(401, R"({"error":{}})"); },
         TransferEnd::Kind::response, 401, true},
        {"an early hint before the answer", [] { return ScriptedResponse::withStatus(200, "{}").interim(103); },
         TransferEnd::Kind::interim, 103, false},
        {"a body that cannot be inflated",
         [] {
             ScriptedResponse broken = ScriptedResponse::withStatus(200, "not gzip at all");
             broken.header("Content-Encoding", "gzip");
             return broken;
         },
         TransferEnd::Kind::response, 200, true},
        // A length the body never reaches: Qt does not always tell a chunked body cut short from a whole one.
        {"a connection closed mid-body",
         [] {
             return ScriptedResponse::eventStream()
                 .framing(ScriptedResponse::Framing::contentLength)
                 .send("data: x\n\n")
                 .closeMidStream();
         },
         TransferEnd::Kind::failed, 0, true},
    };
    for (const Case& c : cases) {
        server.enqueue(c.response());
        const TransferEnd end = fetch(server.baseUrl() + "/");
        EXPECT_EQ(end.kind, c.kind) << c.name;
        EXPECT_EQ(end.status, c.status) << c.name;
        EXPECT_EQ(end.error.has_value(), c.hasError) << c.name;
        if (end.error) {
            // Whenever an error is reported, it carries some text.
            EXPECT_FALSE(end.error->isEmpty()) << c.name;
        }
    }
}

TEST_F(TransferEndTest, AStallIsATimeOutWithoutQtsWords) {
    // The server sends one event and then stalls; with a 200 ms transfer timeout, the reply times
    // out during the hold.
    server.enqueue(ScriptedResponse::eventStream().send("data: x\n\n").hold().done());
    const TransferEnd end = fetch(server.baseUrl() + "/", 200);
    // The hold is released only after fetch has returned, so the stall outlasts the timeout.
    server.release();
    EXPECT_EQ(end.kind, TransferEnd::Kind::timedOut);
    EXPECT_EQ(end.error, std::nullopt);
}

TEST_F(TransferEndTest, NoListenerIsAFailureOfTheNetwork) {
    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused before any status arrives.
    const TransferEnd end = fetch("http://127.0.0.1:1/");
    EXPECT_EQ(end.kind, TransferEnd::Kind::failed);
    EXPECT_EQ(end.status, 0);
    ASSERT_TRUE(end.error.has_value());
    EXPECT_FALSE(end.error->isEmpty());
}

}  // namespace
}  // namespace assistant::http
