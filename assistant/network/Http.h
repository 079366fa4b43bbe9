// The HTTP rules the chat client and the account client share: which URLs and keys may be sent, the
// request that carries the key, the cap on the bodies read, and how a failed transfer is read.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

class QNetworkRequest;

namespace assistant::http {

/// Why a text gives no request URL.
enum class URLProblem {
    invalid,            // no URL, a relative one, or one without a host
    unsupportedScheme,  // neither http nor https
};

/// `text` read as a URL in `mode`, when it is an absolute http or https URL with a host.
std::variant<QUrl, URLProblem> requestURL(const QString& text, QUrl::ParsingMode mode);

/// False for a key that would end the header line it goes in (or carries other control characters);
/// such a key is never sent.
bool isSendableKey(const QString& apiKey);

/// A request for `url` that carries `apiKey` as a bearer token, gives up after `timeoutMSecs` without
/// progress and follows redirects only within the same origin, so the key never goes elsewhere.
QNetworkRequest authorizedRequest(const QUrl& url, const QString& apiKey, int timeoutMSecs);

/// Sends `request` over HTTP/1.1, where a reply whose read buffer is full stops Qt reading the
/// connection, so that the server waits. (Over HTTP/2, Qt acknowledges every frame as it arrives,
/// whatever the client has read, and buffers without bound.)
void useHttp1(QNetworkRequest& request);

/// Keeps at most `bytes` of `reply`'s body unread in memory, on a request sent with useHttp1(); the
/// transfer waits for the client beyond that. Qt hears of a buffer size only while a request is
/// under way, and starts a request with a body, and the request after a redirect, on a later turn of
/// the event loop: the size is set again once each has started.
void limitReadBuffer(QNetworkReply& reply, qint64 bytes);

/// Keeps a redirect from sending its request twice. Qt 6.4 starts the request a redirect makes with
/// a signal of the reply that still reaches the request the redirect answered, until Qt's network
/// thread has deleted that one, a moment later. On a busy machine the signal can come first: the
/// answered request is then sent again (a second chat completion) and the reply fails, as "Unknown
/// error" or "Data corrupted". Call it on each reply to an HTTP request, as soon as it is made.
void sendRedirectedRequestsOnce(QNetworkReply& reply);

/// Calls `end` on `context`'s thread once `reply` is over: at its first error or at `finished`,
/// whichever comes first. Qt reports some failures long before it signals `finished`: a body that
/// stops inflating as a decompression bomb ends only when the transfer time-out fires.
void whenOver(QNetworkReply& reply, QObject* context, const std::function<void()>& end);

/// Stops `reply`'s transfer (unless it is over) and deletes it from the event loop. A reply that
/// failed already is not aborted, which Qt would take for a second error: deleting it ends its
/// transfer.
void discardReply(QNetworkReply& reply);

/// The reply's HTTP status, once its headers have arrived.
std::optional<int> statusCode(const QNetworkReply& reply);

/// Failures of the network itself (refused, unreachable, closed, timed out, TLS, proxy), as opposed
/// to the errors Qt derives from an HTTP status or the protocol.
bool isTransportError(QNetworkReply::NetworkError error);

/// True when a failed reply ran out of time. A reply the client aborted itself is never read after
/// that, so an abort seen here is the transfer time-out's.
bool isTimeout(QNetworkReply::NetworkError error);

/// What went wrong with the reply, in Qt's words: its error string, without the separator that is
/// left dangling when Qt had no detail for it ("Decompression failed: ").
QString errorDescription(const QNetworkReply& reply);

/// What a request that ran out of time shows: "The request timed out.", or Qt's own words for a
/// network time-out in the user's language where Qt's translations have them.
QString timeoutDescription();

/// What a body that cannot be decoded shows: the platform's sentence for data that is not in the
/// format it should be in.
QString undecodableDescription();

/// The "message" text of the "error" object of a JSON error body, when it has one (a body nested
/// too deep to be read, see JsonNesting.h, has none).
std::optional<QString> serviceMessage(const QByteArray& body);

/// serviceMessage(), or "Request failed" when the body has none.
QString serviceErrorMessage(const QByteArray& body);

/// A response body read as it arrives, up to a cap: bytes beyond the cap are left unread.
class CappedBody {
public:
    explicit CappedBody(qsizetype cap) : cap_(cap) {}

    /// Reads what `reply` has. True once the body runs past the cap (it holds the first `cap`
    /// bytes then).
    bool readFrom(QNetworkReply& reply);

    bool isOverflowing() const { return overflowing_; }
    /// The bytes read, at most `cap` of them.
    const QByteArray& bytes() const { return bytes_; }

private:
    qsizetype cap_;
    QByteArray bytes_;
    bool overflowing_ = false;
};

}  // namespace assistant::http
