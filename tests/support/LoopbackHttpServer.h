// An HTTP/1.1 server on 127.0.0.1 for tests: it answers each request with a scripted response
// (an event stream sent in chunks with pauses, comment lines, a close in the middle of the body, an
// error status) and records what it was asked.
//
//     LoopbackHttpServer server;
//     server.enqueue(ScriptedResponse::eventStream()
//                        .data(R"({"choices":[{"delta":{"content":"Hi"}}]})")
//                        .comment("keep-alive")
//                        .hold()          // waits for server.release()
//                        .done());
//     ... point the client at server.baseUrl() ...
//     server.requests().front().header("authorization");
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QThread;

namespace testsupport {

/// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;                             // as sent: path and query
    QList<QPair<QByteArray, QByteArray>> headers;  // in order, names as sent
    QByteArray body;

    /// The target without its query.
    QByteArray path() const;
    /// The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

/// A response and how it is sent.
class ScriptedResponse {
public:
    enum class Framing {
        chunked,         // Transfer-Encoding: chunked, one chunk per send()
        contentLength,   // Content-Length of everything sent
        closeDelimited,  // no length; the body ends when the connection closes
    };

    /// 200, "text/event-stream", chunked, no body yet.
    static ScriptedResponse eventStream();
    /// `status` with `body` as one piece and a Content-Length.
    static ScriptedResponse withStatus(int status, QByteArray body, QByteArray contentType = "application/json");
    /// `status` (301, 302, 307, 308) pointing at `location`.
    static ScriptedResponse redirect(int status, QByteArray location);

    ScriptedResponse& status(int status);
    /// Sends an interim response (a 1xx status, "103 Early Hints" say) with `headers` before the
    /// response itself.
    ScriptedResponse& interim(int status, QList<QPair<QByteArray, QByteArray>> headers = {});
    ScriptedResponse& header(QByteArray name, QByteArray value);
    ScriptedResponse& framing(Framing framing);

    /// Sends bytes as they are (one chunk when chunked).
    ScriptedResponse& send(QByteArray bytes);
    /// An event: "data: " + payload + "\n\n".
    ScriptedResponse& data(QByteArray payload);
    /// A comment line: ": " + text + "\n\n".
    ScriptedResponse& comment(QByteArray text);
    /// "data: [DONE]\n\n".
    ScriptedResponse& done();
    /// Sends `bytes` `times` times (one chunk each when chunked), each only once the socket has
    /// passed on nearly all of the ones before: a body of gigabytes as fast as the client takes it,
    /// never held whole by the server.
    ScriptedResponse& repeat(QByteArray bytes, qint64 times);
    /// Waits before the next step.
    ScriptedResponse& delay(std::chrono::milliseconds pause);
    /// Waits until LoopbackHttpServer::release().
    ScriptedResponse& hold();
    /// Ends by closing the connection with the body unfinished (no last chunk, or fewer bytes than
    /// the Content-Length promised).
    ScriptedResponse& closeMidStream();

private:
    friend class LoopbackHttpServer;

    struct Hold {};
    struct Repeat {
        QByteArray bytes;
        qint64 times = 0;
    };
    using Step = std::variant<QByteArray, std::chrono::milliseconds, Hold, Repeat>;

    int status_ = 200;
    QByteArray interim_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    Framing framing_ = Framing::chunked;
    std::vector<Step> steps_;
    bool closeMidStream_ = false;
};

/// Listens on 127.0.0.1 at a free port from construction on. Answers requests to a routed path
/// with that route's response, every other request with the next enqueued response, and with 404
/// when none is left. Its sockets live in the thread that created it; enqueue, route, release and
/// the request record may be used from any thread.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const { return port_; }
    /// "http://127.0.0.1:<port>".
    QString baseUrl() const;

    void enqueue(ScriptedResponse response);
    /// Answers every request whose path (without query) is `path`.
    void route(QByteArray path, ScriptedResponse response);
    /// Resumes every response waiting at hold().
    void release();

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    /// Connections still open; call from the server's thread.
    int connectionCount() const { return static_cast<int>(connections_.size()); }

signals:
    /// Emitted in the server's thread once a request has been read whole.
    void requestReceived();

private:
    struct Connection;

    void accept();
    void readFrom(QTcpSocket* socket);
    ScriptedResponse responseFor(const RecordedRequest& request);
    void startResponse(Connection& connection, ScriptedResponse response);
    void advance(QTcpSocket* socket);
    void resumeHeld();

    QTcpServer* listener_;
    quint16 port_ = 0;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;

    mutable QMutex mutex_;  // guards what follows
    std::deque<ScriptedResponse> queue_;
    std::map<QByteArray, ScriptedResponse> routes_;
    QList<RecordedRequest> requests_;
};

/// A LoopbackHttpServer running in a thread of its own, for clients that block their thread.
class LoopbackHttpServerThread {
public:
    LoopbackHttpServerThread();
    ~LoopbackHttpServerThread();
    LoopbackHttpServerThread(const LoopbackHttpServerThread&) = delete;
    LoopbackHttpServerThread& operator=(const LoopbackHttpServerThread&) = delete;

    LoopbackHttpServer& server() { return *server_; }

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> anchor_;
    LoopbackHttpServer* server_ = nullptr;
};

}  // namespace testsupport
