/*
 * Tests the request helpers: URL and key checks, the time-out text in the current language, which
 * Qt errors count as the network's own, trimming of Qt error strings, and reading a service error
 * message. The CappedBody fixture sends a real GET to a loopback server and feeds the live reply
 * into a CappedBody. It does this on every readyRead and once more after finished, so the cap is
 * tested against data that arrives in pieces.
 */
#include "assistant/network/Http.h"

#include "assistant/network/JsonNesting.h"
#include "platform/QtTranslations.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtPrinters.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

namespace assistant::http {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

TEST(Http, RequestURLsAreAbsoluteHttpURLsWithAHost) {
    struct Case {
        const char* text;
        QUrl::ParsingMode mode;
        std::optional<URLProblem> problem;
    };
    const Case cases[] = {
        {"https://api.example.com/v1/models", QUrl::StrictMode, std::nullopt},
        {"HTTP://127.0.0.1:8080/v1/key", QUrl::TolerantMode, std::nullopt},
        {"https://x.example/my api/v1", QUrl::TolerantMode, std::nullopt},
        {"https://x.example/my api/v1", QUrl::StrictMode, URLProblem::invalid},
        {"", QUrl::StrictMode, URLProblem::invalid},
        {"/v1/models", QUrl::TolerantMode, URLProblem::invalid},
        {"http:///v1", QUrl::StrictMode, URLProblem::invalid},
        {"http://exa mple.com/v1", QUrl::TolerantMode, URLProblem::invalid},
        {"ftp://files.example.com/v1", QUrl::StrictMode, URLProblem::unsupportedScheme},
        {"file:///etc/v1", QUrl::TolerantMode, URLProblem::unsupportedScheme},
        {"localhost:8080/v1", QUrl::StrictMode, URLProblem::unsupportedScheme},
    };
    for (const Case& c : cases) {
        const std::variant<QUrl, URLProblem> url = requestURL(c.text, c.mode);
        if (c.problem) {
            // ASSERT stops the case before std::get, which would throw std::bad_variant_access on
            // a QUrl result.
            ASSERT_TRUE(std::holds_alternative<URLProblem>(url)) << c.text;
            EXPECT_EQ(std::get<URLProblem>(url), *c.problem) << c.text;
        } else {
            EXPECT_TRUE(std::holds_alternative<QUrl>(url)) << c.text;
        }
    }
}

TEST(Http, KeysWithControlCharactersAreNotSendable) {
    // An empty key, spaces and non-ASCII letters are all accepted; each refused key below holds a
    // control character, including a CR LF that would start a new header line.
    EXPECT_TRUE(isSendableKey(""));
    EXPECT_TRUE(isSendableKey(" sk-or-v1 with spaces é"));
    for (const QString& key : {QString("sk\r\nX-Injected: 1"), QString("sk\n"), QString("\tsk"), QString("sk\x7f"),
                               QString::fromLatin1("sk\0x", 4)}) {
        EXPECT_FALSE(isSendableKey(key)) << key.toStdString();
    }
}

// Both clients read a failure of the network the same way: proxy failures are failures of the
// network too, errors Qt derives from a status or the protocol are not.
TEST(Http, TimeOutsAreDescribedInTheUsersLanguage) {
    // English is expected before the translator is installed and again after it is removed, so the
    // text is looked up anew on each call.
    EXPECT_EQ(timeoutDescription(), "The request timed out.");
    QTranslator* chinese =
        platform::installQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(timeoutDescription(), QString::fromUtf8("网络操作超时"));
    // The test deletes the returned translator itself, so it is removed from the application first
    // to leave no dangling translator installed.
    QCoreApplication::removeTranslator(chinese);
    delete chinese;
    EXPECT_EQ(timeoutDescription(), "The request timed out.");
}

TEST(Http, TransportErrorsAreTheNetworksOwn) {
    using E = QNetworkReply;
    for (E::NetworkError error :
         {E::ConnectionRefusedError, E::RemoteHostClosedError, E::HostNotFoundError, E::TimeoutError,
          E::OperationCanceledError, E::SslHandshakeFailedError, E::UnknownNetworkError, E::ProxyConnectionRefusedError,
          E::ProxyTimeoutError, E::UnknownProxyError}) {
        EXPECT_TRUE(isTransportError(error)) << error;
    }
    for (E::NetworkError error :
         {E::NoError, E::ContentAccessDenied, E::ContentNotFoundError, E::AuthenticationRequiredError,
          E::InternalServerError, E::ProtocolUnknownError, E::ProtocolFailure, E::UnknownContentError}) {
        EXPECT_FALSE(isTransportError(error)) << error;
    }
    // OperationCanceledError counts as a time-out as well as TimeoutError; a refused connection
    // does not.
    EXPECT_TRUE(isTimeout(E::TimeoutError));
    EXPECT_TRUE(isTimeout(E::OperationCanceledError));
    EXPECT_FALSE(isTimeout(E::ConnectionRefusedError));
}

// A reply that failed with the given error string.
class FailedReply : public QNetworkReply {
public:
    // The error code stays the same in every case, so errorDescription has only the string to work
    // on.
    explicit FailedReply(const QString& errorString) { setError(QNetworkReply::UnknownContentError, errorString); }
    void abort() override {}

protected:
    // Returning -1 means the reply has no data to read.
    qint64 readData(char*, qint64) override { return -1; }
};

TEST(Http, AnErrorWithoutDetailEndsWithoutItsSeparator) {
    struct Case {
        QString qtText;
        QString shown;
    };
    // A trailing ": " or full-width "：" with nothing after it is dropped. Text after the
    // separator, or no separator at the end, leaves the string unchanged, e.g. "server replied: "
    // becomes "server replied".
    const Case cases[] = {
        {"Decompression failed: ", "Decompression failed"},
        {"Brotli error: ", "Brotli error"},
        {QString::fromUtf8("无法解密数据："), QString::fromUtf8("无法解密数据")},
        {"Decompression failed: incorrect header check", "Decompression failed: incorrect header check"},
        {"Error transferring http://127.0.0.1/v1 - server replied: ",
         "Error transferring http://127.0.0.1/v1 - server replied"},
        {"Host example.org not found", "Host example.org not found"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorDescription(FailedReply(c.qtText)), c.shown) << c.qtText.toStdString();
}

TEST(Http, ServiceErrorMessageIsTheErrorObjectsMessage) {
    struct Case {
        QByteArray body;
        QString message;
    };
    // Only a string "message" inside an "error" object is returned, the empty string included;
    // every other shape, HTML or empty body gives "Request failed". In the last case the outer
    // object plus kMaxNesting arrays nest kMaxNesting + 1 deep, so the body is refused even though
    // error.message is there.
    const Case cases[] = {
        {R"({"error":{"message":"No auth credentials found","code":401}})", "No auth credentials found"},
        {R"({"error":{"message":""}})", ""},
        {R"({"error":{"message":42}})", "Request failed"},
        {R"({"error":"bad key"})", "Request failed"},
        {R"({"message":"bad key"})", "Request failed"},
        {R"([{"error":{"message":"x"}}])", "Request failed"},
        {"<html>Bad Gateway</html>", "Request failed"},
        {"", "Request failed"},
        // Nested past the bound: not read at all.
        {R"({"error":{"message":"deep"},"x":)" + QByteArray(json::kMaxNesting, '[') +
             QByteArray(json::kMaxNesting, ']') + "}",
         "Request failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(serviceErrorMessage(c.body), c.message) << c.body.left(80).constData();
}

class CappedBodyTest : public ::testing::Test {
protected:
    // NoProxy sends the requests straight to the loopback server, whatever the system proxy
    // settings.
    CappedBodyTest() { network.setProxy(QNetworkProxy::NoProxy); }

    // Reads the whole reply into `body` as it arrives; true when the cap was passed.
    bool readAll(CappedBody& body) {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(server.baseUrl() + "/")));
        bool overflowed = false;
        // readFrom comes first in the ||, so it still runs on every readyRead after an overflow;
        // the || keeps an overflow from an earlier read from being reset.
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { overflowed = body.readFrom(*reply) || overflowed; });
        if (!reply->isFinished()) {
            EXPECT_TRUE(QSignalSpy(reply, &QNetworkReply::finished).wait(10000));
        }
        // A last read after finished takes any bytes not consumed by a readyRead, including when
        // the reply finished before the connection was made.
        overflowed = body.readFrom(*reply) || overflowed;
        reply->deleteLater();
        return overflowed;
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(CappedBodyTest, KeepsTheFirstBytesUpToTheCapAndTellsWhenTheBodyRunsPast) {
    // The body is 64 'a' bytes followed by 64 KiB of 'b'. With a 64-byte cap, exactly the 'a'
    // bytes are kept and the overflow is reported.
    server.enqueue(ScriptedResponse::withStatus(500, QByteArray(64, 'a') + QByteArray(64 * 1024, 'b')));
    CappedBody over(64);
    EXPECT_TRUE(readAll(over));
    EXPECT_TRUE(over.isOverflowing());
    EXPECT_EQ(over.bytes(), QByteArray(64, 'a'));

    // A body of exactly 64 bytes fills the cap without passing it, so no overflow is reported.
    server.enqueue(ScriptedResponse::withStatus(500, QByteArray(64, 'c')));
    CappedBody exact(64);
    EXPECT_FALSE(readAll(exact));
    EXPECT_EQ(exact.bytes(), QByteArray(64, 'c'));
}

}  // namespace
}  // namespace assistant::http
