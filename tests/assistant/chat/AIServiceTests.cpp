/*
 * Exercises AIService end to end against a scripted loopback HTTP server, checking both what goes
 * on the wire and the exact sequence of property writes the service makes. WriteLog turns every
 * change signal into a "name=value" entry, read from the service when the signal fires. The
 * fixture builds the server, network manager, settings, service and log in member order, because
 * each later member uses an earlier one. run() sends a request, turns the event loop until loading
 * ends, checks the writes sendRequest makes at the start and returns the rest. The tests cover
 * endpoint building, request shape, stream parsing, error statuses, caps, cancellation, redirects
 * and compressed bodies.
 */
#include "assistant/chat/AIService.h"

#include "assistant/network/NetworkSession.h"
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/GzipBomb.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/NetworkThreadLag.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/QtWarningRecorder.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/StallMeter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>

namespace assistant {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using Json = nlohmann::json;

// Upper bound for each wait on the service. A test that reaches it fails through
// EXPECT_TRUE(ended) or an ASSERT instead of hanging; runAtFullSpeed stretches it eightfold, to
// 120000 ms, in sanitized builds.
constexpr int kWaitMSecs = 15000;

using testsupport::delta;
using testsupport::gzipBomb;
using testsupport::QtWarningRecorder;

// Every write of every property, in order, as "name=value".
class WriteLog {
public:
    // Each lambda reads the property again when the signal fires, so an entry shows the value at
    // emission time, not a value carried by the signal. The lambdas hold this and the service by
    // reference, so a WriteLog must not outlive either of them.
    explicit WriteLog(AIService& service) {
        QObject::connect(&service, &AIService::responseTextChanged,
                         [this, &service] { add("responseText=" + service.responseText()); });
        // Reasoning text is logged separately from answer text, so tests can see which of the two
        // a stream fragment went to.
        QObject::connect(&service, &AIService::reasoningTextChanged,
                         [this, &service] { add("reasoningText=" + service.reasoningText()); });
        QObject::connect(&service, &AIService::isLoadingChanged,
                         [this, &service] { add(QString("isLoading=") + (service.isLoading() ? "true" : "false")); });
        // isReasoning is logged on every write, even when it does not change, so the log counts
        // writes rather than transitions.
        QObject::connect(&service, &AIService::isReasoningChanged, [this, &service] {
            add(QString("isReasoning=") + (service.isReasoning() ? "true" : "false"));
        });
        QObject::connect(&service, &AIService::errorMessageChanged,
                         [this, &service] { add("errorMessage=" + service.errorMessage().value_or("<absent>")); });
    }
    void add(const QString& entry) { entries << entry; }
    // Tests clear this between requests, so that run() again finds the start writes at index 0.
    QStringList entries;
};

// The writes of sendRequest itself: cancel, then the reset.
const QStringList kStartWrites = {"isLoading=false",       "isReasoning=false", "responseText=",    "reasoningText=",
                                  "errorMessage=<absent>", "isLoading=true",    "isReasoning=false"};

// Fixture shared by the request tests; the member order below is also construction order and
// matters.
class AIServiceTest : public ::testing::Test {
protected:
    // Requests go straight to the loopback server, never through a proxy taken from the system
    // settings.
    AIServiceTest() : service(network), log(service) { network.setProxy(QNetworkProxy::NoProxy); }

    // Sends, waits for the request to end and returns the writes after the start.
    QStringList run(const QString& systemPrompt = "Explain", const QString& user = "text") {
        // The settings are passed by value at this call; TheSettingsAreTakenWhenTheRequestStarts
        // shows that later edits do not reach the request.
        service.sendRequest(settings, systemPrompt, user);
        // qWaitFor keeps processing events until loading ends or the wait runs out, so the request
        // runs to its end here.
        const bool ended = QTest::qWaitFor([&] { return !service.isLoading(); }, kWaitMSecs);
        EXPECT_TRUE(ended);
        // The first seven writes come from sendRequest itself (cancel, then reset). This holds
        // only if the log was cleared since the last request, and only for requests that pass the
        // early key check.
        EXPECT_EQ(log.entries.mid(0, kStartWrites.size()), kStartWrites);
        // Returns only what the request produced after starting; mid past the end yields an empty
        // list.
        return log.entries.mid(kStartWrites.size());
    }

    // The same, turning the event loop without pause: for streams of many megabytes, which a
    // sanitized debug build reads many times slower.
    void runAtFullSpeed() {
        // A local loop runs events as soon as they arrive, without the polling pauses of qWaitFor,
        // which matters for streams of hundreds of MiB.
        QEventLoop loop;
        // The loop quits on the first write that turns loading off; the timer below is the
        // fallback that still ends a request that never finishes.
        QObject::connect(&service, &AIService::isLoadingChanged, &loop, [&] {
            if (!service.isLoading()) loop.quit();
        });
        // 8 × 15000 = 120000 ms in a sanitized build, otherwise 15000 ms.
        QTimer::singleShot(testsupport::kSanitizedBuild ? 8 * kWaitMSecs : kWaitMSecs, &loop, &QEventLoop::quit);
        service.sendRequest(settings, "", "text");
        loop.exec();
        // Fails when the loop was ended by the timer rather than by the end of the request.
        EXPECT_FALSE(service.isLoading());
    }

    // Needs at least one recorded request. The body is parsed as JSON, so tests compare structure,
    // not key order or whitespace.
    Json lastBody() const { return Json::parse(server.requests().back().body.toStdString()); }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    // Aggregate order: base URL, API key, model, reasoning switch. This uses server.baseUrl(), so
    // server must be declared above.
    ChatSettings settings{server.baseUrl(), "sk-test", "test-model", false};
    // Built on the manager declared just above, so network must be constructed first.
    AIService service;
    // Declared last because its constructor connects to service.
    WriteLog log;
};

TEST(AIServiceEndpoint, BuildsOneV1BeforeThePath) {
    struct Case {
        const char* base;
        const char* url;
    };
    const Case cases[] = {
        {"https://api.example.com", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com///", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1/", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1//", "https://api.example.com/v1/chat/completions"},
        {"https://openrouter.ai/api/v1", "https://openrouter.ai/api/v1/chat/completions"},
        {"https://x.example/v1beta", "https://x.example/v1beta/v1/chat/completions"},
        {"https://x.example/V1", "https://x.example/V1/v1/chat/completions"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/chat/completions"},
        {"HTTPS://x.example/v1", "https://x.example/v1/chat/completions"},
    };
    for (const Case& c : cases) {
        // endpointURL returns a variant holding either the URL or the AIError that refused the
        // base.
        auto url = AIService::endpointURL(c.base, "/chat/completions");
        ASSERT_TRUE(std::holds_alternative<QUrl>(url)) << c.base;
        EXPECT_EQ(std::get<QUrl>(url).toString().toStdString(), c.url) << c.base;
    }
    // Other paths are joined the same way: "/models" after a base that ends in "/v1/" gives
    // ".../v1/models".
    auto models = AIService::endpointURL("https://api.example.com/v1/", "/models");
    EXPECT_EQ(std::get<QUrl>(models).toString(), "https://api.example.com/v1/models");
}

// Text that is not a URL, has a space or leading whitespace, or has no host is invalidBaseURL. A
// parsed URL with a scheme other than http or https is unsupportedURLScheme; "localhost:8080"
// parses with "localhost" as its scheme.
TEST(AIServiceEndpoint, RefusesWhatIsNoHttpUrl) {
    struct Case {
        const char* base;
        AIError::Kind kind;
    };
    const Case cases[] = {
        {"", AIError::Kind::invalidBaseURL},
        {"not a url", AIError::Kind::invalidBaseURL},
        {"https://exa mple.com", AIError::Kind::invalidBaseURL},
        {" https://api.example.com", AIError::Kind::invalidBaseURL},
        {"http://", AIError::Kind::invalidBaseURL},
        {"ftp://files.example.com", AIError::Kind::unsupportedURLScheme},
        {"file:///etc", AIError::Kind::unsupportedURLScheme},
        {"localhost:8080", AIError::Kind::unsupportedURLScheme},
    };
    for (const Case& c : cases) {
        auto url = AIService::endpointURL(c.base, "/chat/completions");
        // GoogleTest evaluates the streamed message only when the assertion fails, and then the
        // variant holds a QUrl, so std::get here shows the URL that was built.
        ASSERT_TRUE(std::holds_alternative<AIError>(url))
            << c.base << " gave " << std::get<QUrl>(url).toString().toStdString();
        EXPECT_EQ(std::get<AIError>(url).kind(), c.kind) << c.base;
    }
}

// Pins the exact user-facing sentences for the three settings errors.
TEST(AIServiceEndpoint, SettingsThatGiveNoRequestAreToldInTheUsersWords) {
    EXPECT_EQ(AIError::invalidBaseURL().errorDescription(),
              QString::fromUtf8("API Base URL 不是有效的网址，请在设置中检查。"));
    EXPECT_EQ(AIError::unsupportedURLScheme().errorDescription(),
              QString::fromUtf8("API Base URL 必须以 http:// 或 https:// 开头。"));
    EXPECT_EQ(AIError::invalidAPIKey().errorDescription(),
              QString::fromUtf8("API Key 含有换行等控制字符，请在设置中重新填写。"));
}

// One request in all: POST to the joined path, a JSON content type and the key as a bearer token.
// The body has the model, the stream switch, then the system and user messages in that order.
TEST_F(AIServiceTest, SendsTheExactRequest) {
    server.enqueue(ScriptedResponse::eventStream().done());
    // sendRequest prints one line per request with the reasoning switch and the model; stdout is
    // captured to check it exactly.
    testing::internal::CaptureStdout();
    run("Be brief.", "Hello");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[zarvo] Chat request: reasoning=false, model=test-model\n");

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(lastBody(), Json::parse(R"({"model":"test-model","stream":true,
        "messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"Hello"}]})"));
}

// With reasoning on, the body gains include_reasoning and a medium reasoning effort. An empty
// system prompt leaves out the system message. Quotes, a newline and non-ASCII text in the user
// message survive the JSON round trip.
TEST_F(AIServiceTest, SendsTheReasoningSwitchAndASingleUserMessage) {
    settings.enableReasoning = true;
    server.enqueue(ScriptedResponse::eventStream().done());
    testing::internal::CaptureStdout();
    service.sendRequest(settings, "", QString::fromUtf8("你好 \"quoted\"\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isLoading(); }, kWaitMSecs));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[zarvo] Chat request: reasoning=true, model=test-model\n");
    EXPECT_EQ(lastBody(), Json::parse(R"({"model":"test-model","stream":true,"include_reasoning":true,
        "reasoning":{"effort":"medium"},"messages":[{"role":"user","content":"你好 \"quoted\"\n"}]})"));
}

TEST_F(AIServiceTest, ReadsTheEventStreamInOrder) {
    // Covers the stream grammar: comments, "data:" with no space, the event, id and retry fields,
    // and a line split across chunks whose CR LF is split too. It also has lines that are not
    // JSON, non-string or null values, and empty or malformed choices. It ends with a "[DONE] "
    // that has a trailing space, the real end marker, and data after it.
    server.enqueue(ScriptedResponse::eventStream()
                       .comment("keep-alive")
                       .send("data:" + delta("content", "no space") + "\n\n")
                       .send("event: message\nid: 7\nretry: 100\n")
                       .data(delta("reasoning", "Think"))
                       .send("data: " + delta("reasoning", "ing").left(20))  // a line split across chunks
                       .send(delta("reasoning", "ing").mid(20) + "\r")       // and its CR LF too
                       .send("\n\r\n")
                       .data("not json")
                       .data(R"({"choices":[{"delta":{"reasoning":"!","content":"A"}}]})")
                       .data(R"({"choices":[{"delta":{"content":null,"reasoning":5}}]})")
                       .data(R"({"choices":[]})")
                       .data(R"({"choices":[{"delta":{"content":"X"}},5]})")
                       .data(R"({"choices":[{"text":"X"}]})")
                       .data(delta("reasoning", "late"))
                       .data(delta("content", "B"))
                       .send("data: [DONE] \n\n")
                       .data(delta("content", "C"))
                       .done()
                       .data(delta("content", "after the end")));
    // Trace: "Think" turns reasoning on; "ing" completes "Thinking" across chunks. The event
    // holding both fields applies reasoning "!" first, then writes isReasoning=false and the
    // answer "A". The events with null, numeric, empty or mixed choices add nothing. "late" still
    // extends the reasoning without turning it on again. "[DONE] " is not the end, so "C" lands.
    // The real end writes isReasoning=false and isLoading=false, and the data after it is never
    // read.
    EXPECT_EQ(run(), (QStringList{"isReasoning=true", "reasoningText=Think", "reasoningText=Thinking",
                                  "reasoningText=Thinking!", "isReasoning=false", "responseText=A",
                                  "reasoningText=Thinking!late", "isReasoning=false", "responseText=AB",
                                  "isReasoning=false", "responseText=ABC", "isReasoning=false", "isLoading=false"}));
    EXPECT_FALSE(service.errorMessage());
}

// A stream that ends without the end marker is still a finished answer with no error. Each content
// fragment and the end each write isReasoning=false, but it is never set true.
TEST_F(AIServiceTest, AnswerOnlyStreamEndingWithoutDoneNeverTurnsReasoningOn) {
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "Hel")).data(delta("content", "lo")));
    EXPECT_EQ(run(), (QStringList{"responseText=Hel", "responseText=Hello", "isReasoning=false", "isLoading=false"}));
}

// With close-delimited framing the body ends when the connection closes. The last line has no line
// break and is still parsed as an event.
TEST_F(AIServiceTest, ALastLineWithoutTerminatorStillCounts) {
    server.enqueue(ScriptedResponse::eventStream()
                       .framing(ScriptedResponse::Framing::closeDelimited)
                       .send("data: " + delta("content", "tail")));
    EXPECT_EQ(run(), (QStringList{"responseText=tail", "isReasoning=false", "isLoading=false"}));
    EXPECT_FALSE(service.errorMessage());
}

// 20000 fragments "0,", "1,", and so on, then "end", so the expected text is "0,1,...,19999,end".
TEST_F(AIServiceTest, ALongStreamIsReadTurnByTurnToItsLastLine) {
    // Far more than one read takes at a time, all of it there before the client reads: the client
    // reads it over several turns of the event loop and still ends with the last line.
    ScriptedResponse response = ScriptedResponse::eventStream().framing(ScriptedResponse::Framing::closeDelimited);
    QString expected;
    for (int i = 0; i < 20000; ++i) {
        const QString fragment = QStringLiteral("%1,").arg(i);
        expected += fragment;
        response.data(delta("content", fragment));
    }
    response.send("data: " + delta("content", "end"));
    expected += QStringLiteral("end");
    server.enqueue(response);
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // A zero-interval timer fires once per turn of the event loop. More than two ticks show that
    // the client read the stream over several turns instead of blocking in one pass.
    ticker.start(0);
    const QStringList events = run();
    EXPECT_EQ(service.responseText(), expected);
    EXPECT_EQ(events.mid(events.size() - 2), (QStringList{"isReasoning=false", "isLoading=false"}));
    EXPECT_FALSE(service.errorMessage());
    EXPECT_GT(turns, 2);
}

// An interim status (103 Early Hints) is no answer. Qt's HTTP/1.1 reader ends the reply there and
// drops the answer after it: the user is told so, not shown an error status with an empty body.
TEST_F(AIServiceTest, AnEarlyHintIsNotTakenForTheAnswersStatus) {
    const QList<QPair<QByteArray, QByteArray>> hints = {{"Link", "</style.css>; rel=preload; as=style"}};
    server.enqueue(ScriptedResponse::eventStream().interim(103, hints).data(delta("content", "lost")).done());
    run();
    EXPECT_EQ(service.errorMessage(), AIError::interimResponse(103).errorDescription());
    EXPECT_FALSE(service.errorMessage().value_or("").startsWith("HTTP 103:"));
    EXPECT_FALSE(service.isLoading());

    // The next request is answered as sent.
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "next")).done());
    // Cleared so that run() finds the next request's start writes at the front again.
    log.entries.clear();
    run();
    EXPECT_EQ(service.responseText(), "next");
    EXPECT_FALSE(service.errorMessage());
}

// CR and LF are removed, not replaced by spaces: "line one\n\nline two\r" shows as "line oneline
// two", and an empty body as "HTTP 404: ". On this path isLoading=false comes before
// isReasoning=false, the reverse of a stream's normal end.
TEST_F(AIServiceTest, ErrorStatusesShowTheBodyJoinedWithoutLineBreaks) {
    struct Case {
        int status;
        QByteArray body;
        QString shown;
    };
    const Case cases[] = {
        {401, "{\n  \"error\": {\"message\": \"bad key\"}\r\n}\n",
         "HTTP 401: {  \"error\": {\"message\": \"bad key\"}}"},
        {500, "line one\n\nline two\r", "HTTP 500: line oneline two"},
        {404, "", "HTTP 404: "},
        {200 + 229, QString::fromUtf8("请求过多").toUtf8(), QString::fromUtf8("HTTP 429: 请求过多")},
    };
    for (const Case& c : cases) {
        log.entries.clear();
        server.enqueue(ScriptedResponse::withStatus(c.status, c.body, "text/plain"));
        EXPECT_EQ(run(), (QStringList{"errorMessage=" + c.shown, "isLoading=false", "isReasoning=false"})) << c.status;
    }
}

TEST_F(AIServiceTest, ErrorBodiesAreReadUpToOneMebibyte) {
    // 4096 bytes past the limit, sent in two writes; the message holds exactly kMaxErrorBodyBytes
    // of the body after the status prefix.
    const QByteArray huge(AIService::kMaxErrorBodyBytes + 4096, 'x');
    // The error status is carried on an event-stream response, so the body arrives as a stream,
    // not as one block.
    server.enqueue(ScriptedResponse::eventStream().status(503).send(huge.left(1000)).send(huge.mid(1000)));
    run();
    ASSERT_TRUE(service.errorMessage());
    EXPECT_EQ(*service.errorMessage(), "HTTP 503: " + QString(AIService::kMaxErrorBodyBytes, 'x'));
}

TEST_F(AIServiceTest, CancelMidStreamKeepsThePartialTextAndShowsNoError) {
    // hold() pauses the server after "Hel" until release(), so the cancel lands mid-stream.
    server.enqueue(
        ScriptedResponse::eventStream().data(delta("content", "Hel")).hold().data(delta("content", "lo")).done());
    service.sendRequest(settings, "", "text");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.responseText() == "Hel"; }, kWaitMSecs));
    log.entries.clear();
    service.cancel();
    // Cancelling writes only the loading and reasoning flags. The text stays, and no error is set,
    // so a user cancel is not reported as a failure.
    EXPECT_EQ(log.entries, (QStringList{"isLoading=false", "isReasoning=false"}));

    // Let the server go on; nothing of the cancelled request may land.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, kWaitMSecs));
    server.release();
    QTest::qWait(50);
    EXPECT_EQ(log.entries, (QStringList{"isLoading=false", "isReasoning=false"}));
    EXPECT_EQ(service.responseText(), "Hel");
    EXPECT_FALSE(service.errorMessage());
}

TEST_F(AIServiceTest, ASecondRequestMidStreamReplacesTheFirst) {
    // The first stream holds after its reasoning, so "stale" is pending on the old connection when
    // the second request starts.
    server.enqueue(
        ScriptedResponse::eventStream().data(delta("reasoning", "old")).hold().data(delta("content", "stale")).done());
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "new")).done());
    service.sendRequest(settings, "", "first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.reasoningText() == "old"; }, kWaitMSecs));
    // Cleared so that run() checks the second request's start writes, which include the reset of
    // reasoningText to empty.
    log.entries.clear();
    // Only the second stream's writes appear; released afterwards, the first stream's "stale"
    // never reaches the text.
    EXPECT_EQ(run("", "second"), (QStringList{"responseText=new", "isReasoning=false", "isLoading=false"}));
    server.release();
    QTest::qWait(50);
    EXPECT_EQ(service.responseText(), "new");
    EXPECT_EQ(service.reasoningText(), "");
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(Json::parse(server.requests().back().body.toStdString())["messages"][0]["content"], "second");
}

// Cancelling straight after sendRequest, before the event loop turns, leaves the server with no
// request at all and the service idle without an error.
TEST_F(AIServiceTest, ACancelBeforeTheRequestStartsSendsNothing) {
    service.sendRequest(settings, "", "text");
    service.cancel();
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(service.errorMessage());
    EXPECT_FALSE(service.isLoading());
}

TEST_F(AIServiceTest, AConnectionLostMidStreamIsAnErrorAndKeepsTheText) {
    // The server closes the connection after the first fragment, with no end marker.
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "part")).closeMidStream());
    const QStringList writes = run();
    ASSERT_EQ(writes.size(), 4) << writes.join(" | ").toStdString();
    EXPECT_EQ(writes[0], "responseText=part");
    // The text of the network error comes from Qt and is not fixed here, so the test checks only
    // that an error is present.
    EXPECT_TRUE(writes[1].startsWith("errorMessage=") && writes[1] != "errorMessage=<absent>")
        << writes[1].toStdString();
    EXPECT_EQ(writes.mid(2), (QStringList{"isLoading=false", "isReasoning=false"}));
    EXPECT_EQ(service.responseText(), "part");
    // The kept text came from this request, so the service marks it as a partial answer.
    EXPECT_TRUE(service.keepsPartialAnswer());
}

TEST_F(AIServiceTest, AStalledStreamTimesOutKeepingItsTextWithoutAQtWarning) {
    // A second service on the same manager whose second argument shortens the time it waits for
    // data to 300 ms, so a held stream times out quickly.
    AIService impatient(network, 300);
    server.enqueue(
        ScriptedResponse::eventStream().data(delta("content", "Half")).hold().data(delta("content", "!")).done());
    QtWarningRecorder warnings;
    impatient.sendRequest(settings, "", "text");
    ASSERT_TRUE(QTest::qWaitFor([&] { return impatient.errorMessage().has_value(); }, kWaitMSecs));
    EXPECT_EQ(impatient.errorMessage(), std::optional<QString>("The request timed out."));
    EXPECT_EQ(impatient.responseText(), "Half");
    EXPECT_TRUE(impatient.keepsPartialAnswer());
    QTest::qWait(50);
    // The QtWarningRecorder, created before the request, shows that ending on the time-out logs no
    // Qt warning, also in the 50 ms after it.
    EXPECT_EQ(warnings.messages, QStringList()) << warnings.messages.join("\n").toStdString();
    // Lets the held server response finish, so the server is not left waiting when the test ends.
    server.release();
}

// Every cap ends the request with its own message and keeps the text that came before.
TEST_F(AIServiceTest, ALineOverItsCapEndsTheRequestWithoutWaitingForTheLine) {
    // The line reaches kMaxStreamLineBytes after "data: " with no line break, and then the server
    // holds. The request can therefore end only because the unfinished line passed the cap, not
    // because the line or the stream ended.
    server.enqueue(ScriptedResponse::eventStream()
                       .data(delta("content", "kept"))
                       .send("data: " + QByteArray(AIService::kMaxStreamLineBytes, 'x'))
                       .hold());
    const QStringList writes = run();
    server.release();
    EXPECT_EQ(service.responseText(), "kept");
    EXPECT_EQ(service.errorMessage(), AIError::lineTooLong().errorDescription());
    EXPECT_EQ(writes.first(), "responseText=kept");
}

TEST_F(AIServiceTest, AnAnswerOverItsCapEndsTheRequestAndKeepsWhatFits) {
    // Integer division gives each piece a quarter of the answer cap.
    const qsizetype piece = AIService::kMaxAnswerLength / 4;
    ScriptedResponse response = ScriptedResponse::eventStream();
    response.data(delta("reasoning", QString(piece, 'r')));
    for (int i = 0; i < 3; ++i) response.data(delta("content", QString(piece, 'a')));
    response.data(delta("content", "!")).data(delta("content", "never")).done();
    server.enqueue(std::move(response));
    run();
    // Reasoning and answer together fill the cap, and "!" is dropped whole rather than partly
    // added: the cap counts both texts together. "never" is not read after the request ends.
    EXPECT_EQ(service.responseText().size(), 3 * piece);
    EXPECT_EQ(service.reasoningText().size(), piece);
    EXPECT_EQ(service.errorMessage(), AIError::answerTooLong().errorDescription());
}

// Without any text, a stream cannot run on without bound, whatever it sends: it ends with its own
// message after the bytes it may send without text, the text before that kept.
TEST_F(AIServiceTest, AStreamWithoutTextEndsAtItsCap) {
    // 1 MiB less 64 bytes, so a padded event with its JSON and line break stays near 1 MiB.
    const QByteArray megabyte(1024 * 1024 - 64, ' ');
    struct Case {
        const char* what;
        QByteArray repeated;
    };
    // Each case is about 1 MiB that carries no text: events with a role and no content, a comment
    // line, or a mebibyte of empty lines.
    const Case cases[] = {
        {"events without content",
         "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}],\"pad\":\"" + megabyte + "\"}\n"},
        {"comments", ": " + megabyte + "\n"},
        {"empty lines", QByteArray(1024 * 1024, '\n')},
    };
    // A server of its own thread, sending as fast as the connection takes it.
    testsupport::LoopbackHttpServerThread fast;
    // The threaded server writes on its own thread, not in the event loop that the client reads
    // in; the fixture's server takes no requests here.
    settings.baseURL = fast.server().baseUrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 256 MiB, far past the cap.
        fast.server().enqueue(
            ScriptedResponse::eventStream().data(delta("content", "kept")).repeat(c.repeated, 256).done());
        QElapsedTimer clock;
        clock.start();
        runAtFullSpeed();
        EXPECT_EQ(service.responseText(), "kept");
        // Text before the no-text run is kept, and the error is the no-text cap's own message, not
        // a line or answer cap.
        EXPECT_EQ(service.errorMessage(), AIError::noTextTooLong().errorDescription());
        if (!testsupport::kSanitizedBuild) {
            EXPECT_LT(clock.elapsed(), 10'000) << "before, a stream of 3 GB ran for 47 s";
        }
    }
}

// However fast a server sends, the reply holds no more than its read buffer: the server waits for
// the client, also after a redirect. Events of a mebibyte, each with one character of text, so that
// no cap ends the stream.
TEST_F(AIServiceTest, AFloodOfLargeEventsKeepsMemoryBounded) {
    // Enough to show a reply that holds what it is sent; a sanitized build only checks the text.
    const int kEvents = testsupport::kSanitizedBuild ? 16 : 128;
    // Drops the last character of the delta's JSON, so that a 1 MiB pad field goes inside the same
    // object: each event carries one "a" and about 1 MiB of padding.
    const QByteArray event =
        "data: " + delta("content", "a").chopped(1) + ",\"pad\":\"" + QByteArray(1024 * 1024, ' ') + "\"}\n\n";
    // The redirect case checks that the bound on buffered data also holds for the reply that
    // follows a same-origin 307.
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "after a redirect" : "direct");
        testsupport::LoopbackHttpServerThread fast;
        settings.baseURL = fast.server().baseUrl();
        const ScriptedResponse flood = ScriptedResponse::eventStream().repeat(event, kEvents).done();
        if (redirected) {
            fast.server().route("/v1/chat/completions", ScriptedResponse::redirect(307, "/flood"));
            fast.server().route("/flood", flood);
        } else {
            fast.server().enqueue(flood);
        }
        // Peak resident memory is reset just before the request, so peak minus the starting level
        // is what the request added.
        const long long before = testsupport::residentBytes();
        ASSERT_TRUE(testsupport::resetResidentPeak());
        runAtFullSpeed();
        const long long peak = testsupport::residentPeakBytes() - before;
        // Every event's "a" arrives, so no cap ended the flood: 128 events give 128 "a"
        // characters, 16 in a sanitized build.
        EXPECT_EQ(service.responseText(), QString(kEvents, 'a'));
        EXPECT_FALSE(service.errorMessage());
        if (!testsupport::kSanitizedBuild) {
            // A line, the read buffer and the socket's: a few MiB. Before, the reply held all it was sent.
            EXPECT_LT(peak, 48LL * 1024 * 1024) << "peak " << peak / (1024 * 1024) << " MiB";
        }
    }
}

// An event nested past the bound is passed over without being built, as any event that cannot be
// read: the text around it streams on, and reading it holds neither the main thread nor memory.
TEST_F(AIServiceTest, AnEventNestedTooDeepIsPassedOverQuickly) {
    // Half of what fits in a line after 64 bytes of room, so each payload stays under the line cap
    // and is refused only for its nesting.
    const qsizetype half = (AIService::kMaxStreamLineBytes - 64) / 2;
    struct Case {
        const char* what;
        QByteArray payload;
    };
    // Nesting by unclosed arrays, by closed arrays, and by objects: half/5 repeats of the
    // five-byte {"a": give half bytes of openings, then "1" and half/5 closing braces.
    const Case cases[] = {
        {"open arrays", QByteArray(2 * half, '[')},
        {"closed arrays", QByteArray(half, '[') + QByteArray(half, ']')},
        {"objects within an event with text", R"({"choices":[{"delta":{"content":"lost"}}],"x":)" +
                                                  QByteArray(half / 5, ' ').replace(" ", R"({"a":)") + "1" +
                                                  QByteArray(half / 5, '}') + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue(ScriptedResponse::eventStream()
                           .data(delta("content", "before "))
                           .data(c.payload)
                           .data(delta("content", "after"))
                           .done());
        const long long before = testsupport::residentBytes();
        ASSERT_TRUE(testsupport::resetResidentPeak());
        // StallMeter records the longest time the main thread went without turning its event loop
        // during the request.
        const testsupport::StallMeter stalls;
        runAtFullSpeed();
        const double stallMs = stalls.longestMs();
        const long long peak = testsupport::residentPeakBytes() - before;
        EXPECT_EQ(service.responseText(), "before after");
        EXPECT_FALSE(service.errorMessage());
        if (!testsupport::kSanitizedBuild) {
            EXPECT_LT(stallMs, 250) << "before, the main thread stopped for 1.8 s";
            EXPECT_LT(peak, 64LL * 1024 * 1024) << "peak " << peak / (1024 * 1024) << " MiB; before, 356 MB";
        }
    }
}

// Each run of comments is 12 MiB without text before a fragment, and the text resets the count, so
// 36 MiB in all passes without the no-text error.
TEST_F(AIServiceTest, TextResetsTheBytesAStreamMaySendWithoutIt) {
    // 12 MiB of comments before each fragment: 36 MiB in all, never 16 MiB in a row without text.
    const QByteArray comments = ": " + QByteArray(1024 * 1024 - 3, ' ') + "\n";
    ScriptedResponse response = ScriptedResponse::eventStream();
    for (const char* fragment : {"a", "b", "c"}) response.repeat(comments, 12).data(delta("content", fragment));
    server.enqueue(response.done());
    runAtFullSpeed();
    EXPECT_EQ(service.responseText(), "abc");
    EXPECT_FALSE(service.errorMessage());
}

TEST_F(AIServiceTest, AByteOrderMarkBeforeTheFirstEventIsNoPartOfIt) {
    const QByteArray first = "data: " + delta("content", "first") + "\n\n";
    // The byte order mark is sent with the first event in one write, or as one byte per write, 5
    // ms apart, so the client can see it split across reads.
    const QList<QByteArrayList> pieces = {
        {"\xEF\xBB\xBF" + first},
        {"\xEF", "\xBB", "\xBF" + first},
    };
    for (const QByteArrayList& sent : pieces) {
        ScriptedResponse response = ScriptedResponse::eventStream();
        for (const QByteArray& piece : sent) response.send(piece).delay(std::chrono::milliseconds(5));
        server.enqueue(response.data(delta("content", " second")).done());
        run();
        // "first" is read as a normal event, so the mark was not taken as part of its "data" field
        // name.
        EXPECT_EQ(service.responseText(), "first second") << sent.size() << " pieces";
        log.entries.clear();
    }
}

// Qt stops inflating a body that grows a thousandfold; the good status before it does not make
// what arrived a finished answer.
TEST_F(AIServiceTest, ABodyThatFailsAfterAGoodStatusIsAnError) {
    ScriptedResponse response = ScriptedResponse::eventStream();
    // The bomb inflates a keep-alive comment to 64 MiB under a gzip header, so the failure comes
    // from decoding after a 200 status.
    response.header("Content-Encoding", "gzip").send(gzipBomb(": keep-alive\n", 64 * 1024 * 1024));
    server.enqueue(std::move(response));
    run();
    EXPECT_TRUE(service.errorMessage().has_value());
    // Qt's sentence for it has no detail to end with: it ends without the separator.
    EXPECT_EQ(service.errorMessage(), QString("Decompression failed"));
    EXPECT_FALSE(service.isLoading());
}

// Qt reports a body that stops inflating at once but signals the end of the transfer only when its
// time-out fires; the request ends at the report, and the transfer stops there.
TEST_F(AIServiceTest, ADecompressionBombEndsAtOnceWithItsMessage) {
    // Run for both encodings, each a body that would inflate to 1 GiB (1 << 30 bytes).
    for (const auto coding : {testsupport::ContentCoding::gzip, testsupport::ContentCoding::deflate}) {
        ScriptedResponse response = ScriptedResponse::eventStream();
        testsupport::addCompressedBomb(response, coding, ": keep-alive\n\n", 1LL << 30);
        server.enqueue(std::move(response));
        QtWarningRecorder warnings;
        const long long before = testsupport::residentBytes();
        ASSERT_TRUE(testsupport::resetResidentPeak());
        QElapsedTimer elapsed;
        elapsed.start();
        service.sendRequest(settings, "", "text");
        // Waits up to twice the transfer time-out, so a request that ended only on the time-out
        // would still be seen, and then fail the time check below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isLoading(); }, 2 * AIService::kChatTimeoutMSecs));
        const qint64 ms = elapsed.elapsed();
        const long long peak = testsupport::residentPeakBytes() - before;
        // Prints the measured time and the peak in MiB (bytes shifted right by 20) in GoogleTest's
        // output format.
        std::printf("[ measure  ] chat, %s bomb: message after %lld ms, peak %lld MiB\n",
                    coding == testsupport::ContentCoding::gzip ? "gzip" : "deflate", static_cast<long long>(ms),
                    peak >> 20);
        EXPECT_EQ(service.errorMessage(), std::optional<QString>("Decompression failed"));
        // The request must end in under a third of the time-out, showing that it ended on the
        // decoding report and not on the time-out.
        EXPECT_LT(ms, AIService::kChatTimeoutMSecs / 3) << "well before the transfer time-out";
        // The server seeing no open connection shows that the client aborted the transfer instead
        // of letting it run on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 5000)) << "the transfer goes on";
        if (!testsupport::kSanitizedBuild) {
            EXPECT_LT(peak, 64LL * 1024 * 1024);
        }
        EXPECT_EQ(warnings.messages, QStringList()) << warnings.messages.join("\n").toStdString();
    }
}

// A good status whose body is no event stream, or holds lines that are no part of one, and carries
// no answer text is a failure that shows what the server said.
TEST_F(AIServiceTest, AReplyThatIsNoEventStreamIsAFailureWithTheServersWords) {
    struct Case {
        const char* shape;
        ScriptedResponse response;
        std::optional<QString> error;  // absent: the request ends without one
    };
    // A JSON error gives its message; JSON without one gives the whole body; plain text keeps its
    // line break, unlike error statuses. HTML loses only its final line break; an empty JSON body
    // gives invalidResponse. A stray line shows together with the end-marker line after it.
    // Reasoning text counts as much as answer text: with either, stray bytes are no error.
    const Case cases[] = {
        {"JSON error", ScriptedResponse::withStatus(200, R"({"error":{"message":"You exceeded your current quota"}})"),
         "You exceeded your current quota"},
        {"JSON without message", ScriptedResponse::withStatus(200, R"({"status":"busy"})"), R"({"status":"busy"})"},
        {"plain text", ScriptedResponse::withStatus(200, "Service paused\nfor maintenance", "text/plain"),
         "Service paused\nfor maintenance"},
        {"HTML page as an event stream",
         ScriptedResponse::eventStream().send("<html>\n<body>Gateway busy</body>\n</html>\n"),
         "<html>\n<body>Gateway busy</body>\n</html>"},
        {"empty JSON", ScriptedResponse::withStatus(200, "", "application/json"),
         AIError::invalidResponse().errorDescription()},
        {"stray line", ScriptedResponse::eventStream().send("upstream said no\n").done(),
         "upstream said no\ndata: [DONE]"},
        {"answer and stray bytes", ScriptedResponse::eventStream().send("noise\n").data(delta("content", "ok")),
         std::nullopt},
        {"reasoning and stray bytes",
         ScriptedResponse::eventStream().send("noise\n").data(delta("reasoning", "thinking")).done(), std::nullopt},
    };
    for (const Case& c : cases) {
        server.enqueue(c.response);
        run();
        EXPECT_FALSE(service.isLoading()) << c.shape;
        EXPECT_EQ(service.errorMessage(), c.error) << c.shape;
        log.entries.clear();
    }
}

// An event stream whose events carry no text ends as an empty answer, whatever its data fields
// hold: keep-alives, a "[DONE]" with a space after it, markup. Only text ends a stream.
TEST_F(AIServiceTest, AnEventStreamWithoutTextEndsQuietly) {
    struct Case {
        const char* shape;
        ScriptedResponse response;
        QString answer = {};
    };
    // Every case ends with no answer, or only "Hi", and no error. A "[DONE] " with a trailing
    // space is neither the end nor an error, so the answer after it still streams.
    const Case cases[] = {
        {"empty event stream", ScriptedResponse::eventStream()},
        {"keep-alives", ScriptedResponse::eventStream().data("ping").data("ping")},
        {"keep-alives and the end", ScriptedResponse::eventStream().data("ping").done()},
        {"a done with a space", ScriptedResponse::eventStream().data("[DONE] ")},
        {"a done with a space before the answer",
         ScriptedResponse::eventStream().data("[DONE] ").data(delta("content", "Hi")).done(), "Hi"},
        {"markup", ScriptedResponse::eventStream().data("<b>busy</b>").done()},
        {"every kind of field",
         ScriptedResponse::eventStream().send("event: ping\nid: 1\nretry: 500\ndata\n:\n\n").comment("hi").done()},
        {"events without text", ScriptedResponse::eventStream().data(R"({"choices":[]})").done()},
    };
    // Without text the only writes after the start are the end's isReasoning=false and
    // isLoading=false; the answer's write is put before them when there is one.
    for (const Case& c : cases) {
        server.enqueue(c.response);
        const QStringList writes = run();
        QStringList expected = {"isReasoning=false", "isLoading=false"};
        if (!c.answer.isEmpty()) expected.prepend("responseText=" + c.answer);
        EXPECT_EQ(writes, expected) << c.shape;
        EXPECT_EQ(service.errorMessage(), std::nullopt) << c.shape;
        log.entries.clear();
    }
}

// A server that ignores the stream switch sends the completion whole, in any type, on one line or
// laid out on many: its message is the answer, with its reasoning as a stream's would be.
TEST_F(AIServiceTest, ACompletionSentWholeIsTheAnswer) {
    // A whole completion puts the answer under "message" instead of "delta", with its extra fields
    // ignored.
    const QByteArray answerOnly = R"({"id":"c1","object":"chat.completion","choices":[{"index":0,)"
                                  R"("message":{"role":"assistant","content":"Hello"},"finish_reason":"stop"}]})";
    const QByteArray withReasoning = R"({"choices":[{"message":{"reasoning":"Think","content":"Hello"}}]})";
    // dump(2) spreads the same completion over many indented lines.
    const QByteArray laidOut = QByteArray::fromStdString(Json::parse(withReasoning.toStdString()).dump(2));
    const QStringList answerWrites = {"responseText=Hello", "isReasoning=false", "isLoading=false"};
    // Reasoning is written before the answer, just as a stream that sent both in one event would
    // write them.
    const QStringList reasoningWrites = {"isReasoning=true",   "reasoningText=Think", "isReasoning=false",
                                         "responseText=Hello", "isReasoning=false",   "isLoading=false"};
    struct Case {
        const char* shape;
        ScriptedResponse response;
        QStringList writes;
    };
    // Whole completions are accepted under a JSON content type with a charset parameter, as an
    // event stream and as plain text with a trailing line break. A null content gives an empty
    // answer without error.
    const Case cases[] = {
        {"JSON", ScriptedResponse::withStatus(200, answerOnly), answerWrites},
        {"JSON with reasoning", ScriptedResponse::withStatus(200, withReasoning), reasoningWrites},
        {"laid out", ScriptedResponse::withStatus(200, laidOut, "application/json; charset=utf-8"), reasoningWrites},
        {"as an event stream", ScriptedResponse::eventStream().send(answerOnly), answerWrites},
        {"as plain text", ScriptedResponse::withStatus(200, withReasoning + "\n", "text/plain"), reasoningWrites},
        {"no answer", ScriptedResponse::withStatus(200, R"({"choices":[{"message":{"content":null}}]})"),
         QStringList{"isReasoning=false", "isLoading=false"}},
    };
    for (const Case& c : cases) {
        server.enqueue(c.response);
        EXPECT_EQ(run(), c.writes) << c.shape;
        EXPECT_EQ(service.errorMessage(), std::nullopt) << c.shape;
        log.entries.clear();
    }
}

// Bytes that are no text, and an event that breaks off, are told in a sentence: never shown as they
// came.
TEST_F(AIServiceTest, BytesThatAreNoTextOrAnEventCutShortAreToldInASentence) {
    const QString notText = QString::fromUtf8("服务器发送的内容不是有效的 UTF-8 文本，未能读取。");
    const QString cutShort = QString::fromUtf8("服务器发送的事件在中途被截断，未能读取。");
    const QByteArray event = R"(data: {"choices": [{"delta": {"content": "Hi"}}]})"
                             "\n\n";
    // The event is compressed twice and sent under "gzip, gzip"; the expected message shows that
    // what reaches the parser is not text.
    const QByteArray twiceGzipped = gzipBomb(gzipBomb(event, event.size()), 1);
    // A server that writes its own framing, past what it announces.
    const auto raw = [](QList<QPair<QByteArray, QByteArray>> headers, QByteArray body) {
        ScriptedResponse response = ScriptedResponse::eventStream().framing(ScriptedResponse::Framing::closeDelimited);
        for (auto& [name, value] : headers) response.header(name, value);
        return response.send(std::move(body));
    };
    // Up to the delta's brace: "data: {"choices": [{"delta": {".
    const QByteArray toTheDelta = QByteArray::number(event.indexOf("{\"content") + 1);
    struct Case {
        const char* shape;
        ScriptedResponse response;
        QString error;
    };
    // Bytes that are not valid UTF-8, including text with NUL bytes, give the not-text sentence;
    // after an error status it follows the "HTTP 502: " prefix. "Content-Length" 12 cuts the event
    // inside the "choices" key; both cut events give the cut-short sentence.
    const Case cases[] = {
        {"gzip, gzip", ScriptedResponse::eventStream().header("Content-Encoding", "gzip, gzip").send(twiceGzipped),
         notText},
        {"binary", ScriptedResponse::withStatus(200, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"),
         notText},
        {"UTF-16", ScriptedResponse::withStatus(200, QByteArray("b\0u\0s\0y\0", 8), "text/plain"), notText},
        {"error status", ScriptedResponse::withStatus(502, QByteArray("\x1f\x8b\x08\0\xff", 5), "text/plain"),
         "HTTP 502: " + notText},
        {"cut in a name", raw({{"Content-Length", "12"}}, event), cutShort},
        {"cut after a brace", raw({{"Content-Length", toTheDelta}}, event), cutShort},
    };
    for (const Case& c : cases) {
        server.enqueue(c.response);
        run();
        EXPECT_FALSE(service.isLoading()) << c.shape;
        EXPECT_EQ(service.errorMessage(), std::optional<QString>(c.error)) << c.shape;
        // No part of an unreadable or cut event reaches the answer.
        EXPECT_EQ(service.responseText(), "") << c.shape;
        log.entries.clear();
    }
}

// An empty key is refused before the cancel and reset, so the log holds only the error and any
// earlier text stays.
TEST_F(AIServiceTest, NoKeyOnlySetsTheErrorMessage) {
    settings.apiKey = "";
    service.sendRequest(settings, "", "text");
    EXPECT_EQ(log.entries, QStringList{"errorMessage=请先在设置中填写 API Key。"});
    QTest::qWait(20);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AIServiceTest, TheSettingsAreTakenWhenTheRequestStarts) {
    server.enqueue(ScriptedResponse::eventStream().done());
    service.sendRequest(settings, "", "text");
    // These edits come after sendRequest; the checks below show the request used the copy taken at
    // the call.
    settings.model = "changed-model";
    settings.apiKey = "sk-changed";
    // Port 1 on loopback would have no server, so a request that picked up this change would fail.
    settings.baseURL = "http://127.0.0.1:1";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isLoading(); }, kWaitMSecs));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(lastBody()["model"], "test-model");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-test");
}

TEST_F(AIServiceTest, AStreamErrorWithoutAnswerTextIsShownAsTheError) {
    server.enqueue(ScriptedResponse::eventStream()
                       .data(delta("reasoning", "hmm"))
                       .data(R"({"error":{"message":"Rate limit exceeded","code":429}})")
                       .done());
    // An error event with no answer text becomes the error, even after reasoning; the end writes
    // come in the error order, isLoading=false before isReasoning=false.
    EXPECT_EQ(run(), (QStringList{"isReasoning=true", "reasoningText=hmm", "errorMessage=Rate limit exceeded",
                                  "isLoading=false", "isReasoning=false"}));
}

TEST_F(AIServiceTest, AStreamErrorAfterAnswerTextKeepsThePartialAnswer) {
    server.enqueue(ScriptedResponse::eventStream()
                       .data(delta("content", "Partial"))
                       .data(R"({"error":{"message":"Provider disconnected"},"choices":[{"delta":{"content":""}}]})")
                       .done());
    EXPECT_EQ(run(), (QStringList{"responseText=Partial", "errorMessage=Provider disconnected", "isLoading=false",
                                  "isReasoning=false"}));
    EXPECT_EQ(service.responseText(), "Partial");
    EXPECT_TRUE(service.keepsPartialAnswer());
}

TEST_F(AIServiceTest, OnlyTheFailedRequestsOwnTextCountsAsItsPartialAnswer) {
    // A connection lost after "part" leaves that text as this request's partial answer.
    server.enqueue(ScriptedResponse::eventStream().data(delta("content", "part")).closeMidStream());
    run();
    EXPECT_TRUE(service.keepsPartialAnswer());

    // Refused for want of a key: the text left from before is not this request's.
    settings.apiKey = "";
    // The key check refuses before the reset, so "part" is still shown but no longer counts as
    // this request's partial answer.
    service.sendRequest(settings, "", "text");
    EXPECT_EQ(service.responseText(), "part");
    EXPECT_FALSE(service.keepsPartialAnswer());

    settings.apiKey = "sk-test";
    // Here the reset clears the old text and the stream sends only an error, so there is no
    // partial answer.
    server.enqueue(ScriptedResponse::eventStream().data(R"({"error":{"message":"nothing"}})").done());
    run();
    EXPECT_EQ(service.errorMessage(), std::optional<QString>("nothing"));
    EXPECT_FALSE(service.keepsPartialAnswer());
}

TEST_F(AIServiceTest, AKeyWithControlCharactersIsNeverSent) {
    // CR LF, which would add a header line, a trailing LF, and a tab are each refused.
    for (const char* key : {"sk-secret\r\nX-Injected: 1", "sk-secret\n", "sk-\tsecret"}) {
        log.entries.clear();
        settings.apiKey = key;
        const QStringList writes = run();
        // These keys pass the empty check, so the start writes run; then come the error,
        // isLoading=false and isReasoning=false, three writes in all.
        ASSERT_EQ(writes.size(), 3) << key;
        EXPECT_EQ(writes[0], "errorMessage=" + AIError::invalidAPIKey().errorDescription());
        // The message never repeats the key.
        EXPECT_FALSE(writes[0].contains("secret"));
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AIServiceTest, AnUnusableBaseURLIsAClearErrorNotACrash) {
    // An unusable base ends with an error that names the setting, after the same start writes, and
    // the request is never sent.
    for (const char* base : {"not a url", "ftp://files.example.com", ""}) {
        log.entries.clear();
        settings.baseURL = base;
        const QStringList writes = run();
        ASSERT_EQ(writes.size(), 3) << base;
        EXPECT_TRUE(writes[0].startsWith("errorMessage=API Base URL")) << writes[0].toStdString();
    }
}

TEST_F(AIServiceTest, RedirectsStayOnTheSameOrigin) {
    LoopbackHttpServer elsewhere;
    elsewhere.enqueue(ScriptedResponse::eventStream().data(delta("content", "leaked")).done());
    // The 307 points to a second loopback server on another port, so a different origin.
    server.route("/v1/chat/completions",
                 ScriptedResponse::redirect(307, (elsewhere.baseUrl() + "/v1/chat/completions").toUtf8()));
    run();
    EXPECT_TRUE(service.errorMessage());
    EXPECT_EQ(service.responseText(), "");
    // Not following it keeps the key and the question away from the other origin; the request ends
    // with an error and no text.
    EXPECT_EQ(elsewhere.requestCount(), 0) << "the key went to another origin";

    // The same origin is followed.
    server.route("/v1/chat/completions", ScriptedResponse::redirect(307, "/moved"));
    server.route("/moved", ScriptedResponse::eventStream().data(delta("content", "moved")).done());
    log.entries.clear();
    run();
    EXPECT_EQ(service.responseText(), "moved");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-test");
}

// Qt's network thread deletes the request a redirect answered a moment after the response; on a
// loaded machine the request that follows the redirect can start first. The question is still sent
// once, and the answer streams. Before, the answered request started again: the server got the
// question twice and the answer ended at once with "Unknown error".
TEST_F(AIServiceTest, ARedirectSendsTheQuestionOnceWhenQtsNetworkThreadLags) {
    // NetworkThreadLag can hold back the next event on Qt's network thread by 200 ms.
    testsupport::NetworkThreadLag lag(std::chrono::milliseconds(200));
    // Once the question is in, the network thread's next step for a request is deleting the one the
    // redirect answers: that comes late.
    QObject::connect(&server, &LoopbackHttpServer::requestReceived, &server, [&] {
        // Set off by the first request, so the lag falls on the network thread's work after the
        // redirect.
        if (server.requestCount() == 1) lag.delayNextEvent();
    });
    server.route("/v1/chat/completions", ScriptedResponse::redirect(307, "/moved"));
    // Time for whatever else the client sends.
    server.route(
        "/moved",
        ScriptedResponse::eventStream().data(delta("content", "moved")).delay(std::chrono::milliseconds(300)).done());
    run();
    EXPECT_EQ(service.responseText(), "moved");
    EXPECT_EQ(service.errorMessage(), std::nullopt);
    QStringList paths;
    for (const RecordedRequest& request : server.requests()) paths << QString::fromUtf8(request.path());
    // Exactly the original path and the redirect target, each once, in that order.
    EXPECT_EQ(paths, QStringList({"/v1/chat/completions", "/moved"}));
}

}  // namespace
}  // namespace assistant
