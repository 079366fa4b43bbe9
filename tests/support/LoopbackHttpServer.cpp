/*
 * Serves scripted HTTP/1.1 responses over loopback sockets. accept gives each socket a Connection
 * and wires its readyRead, bytesWritten and disconnected signals. readFrom cuts whole requests out
 * of the buffered input and records them under the mutex. It picks a response from the routes or
 * the queue, and startResponse turns that response into a list of steps headed by the status line
 * and headers. advance then plays those steps, stopping at a delay, a hold or a full write buffer,
 * and a timer, release or bytesWritten resumes it. The queue, routes and request record are shared
 * across threads behind the mutex, while the socket map is used on the server's thread.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

// A code not listed here, 418 say, still gets a well-formed status line, with "Status" as its
// phrase.
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

// --- RecordedRequest ---

QByteArray RecordedRequest::path() const {
    // Splits at the first '?', so "/v1/models?x=1" gives "/v1/models", and a target without a
    // query comes back whole.
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const {
    for (const auto& [headerName, value] : headers) {
        // Headers are scanned in received order, so when a name repeats the first one wins; a
        // missing header gives nullopt rather than an empty value.
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

// --- ScriptedResponse ---

ScriptedResponse ScriptedResponse::eventStream() {
    ScriptedResponse response;
    response.header("Content-Type", "text/event-stream");
    response.header("Cache-Control", "no-cache");
    return response;
}

ScriptedResponse ScriptedResponse::withStatus(int status, QByteArray body, QByteArray contentType) {
    ScriptedResponse response;
    response.status(status).framing(Framing::contentLength).header("Content-Type", std::move(contentType));
    // An empty body adds no step, so startResponse computes a Content-Length of 0 and nothing
    // follows the head.
    if (!body.isEmpty()) response.send(std::move(body));
    return response;
}

ScriptedResponse ScriptedResponse::redirect(int status, QByteArray location) {
    ScriptedResponse response;
    // No body step is added, so the redirect goes out with Content-Length 0.
    response.status(status).framing(Framing::contentLength).header("Location", std::move(location));
    return response;
}

ScriptedResponse& ScriptedResponse::status(int status) {
    status_ = status;
    return *this;
}

ScriptedResponse& ScriptedResponse::interim(int status, QList<QPair<QByteArray, QByteArray>> headers) {
    // Each call appends a complete interim head with its blank line, and startResponse puts them
    // all before the final head, so several interim responses go out in call order.
    interim_ += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) interim_ += name + ": " + value + "\r\n";
    interim_ += "\r\n";
    return *this;
}

ScriptedResponse& ScriptedResponse::header(QByteArray name, QByteArray value) {
    headers_.append({std::move(name), std::move(value)});
    return *this;
}

ScriptedResponse& ScriptedResponse::framing(Framing framing) {
    framing_ = framing;
    return *this;
}

ScriptedResponse& ScriptedResponse::send(QByteArray bytes) {
    // Steps are appended in call order, and advance plays them in that same order.
    steps_.emplace_back(std::move(bytes));
    return *this;
}

ScriptedResponse& ScriptedResponse::data(QByteArray payload) { return send("data: " + payload + "\n\n"); }
ScriptedResponse& ScriptedResponse::comment(QByteArray text) { return send(": " + text + "\n\n"); }
ScriptedResponse& ScriptedResponse::done() { return send("data: [DONE]\n\n"); }

ScriptedResponse& ScriptedResponse::repeat(QByteArray bytes, qint64 times) {
    steps_.emplace_back(Repeat{std::move(bytes), times});
    return *this;
}

ScriptedResponse& ScriptedResponse::delay(std::chrono::milliseconds pause) {
    steps_.emplace_back(pause);
    return *this;
}

ScriptedResponse& ScriptedResponse::hold() {
    steps_.emplace_back(Hold{});
    return *this;
}

ScriptedResponse& ScriptedResponse::closeMidStream() {
    // Only a flag: startResponse promises one byte more under Content-Length, and advance
    // disconnects instead of writing the last chunk.
    closeMidStream_ = true;
    return *this;
}

// --- LoopbackHttpServer ---

struct LoopbackHttpServer::Connection {
    QByteArray input;
    bool responding = false;
    bool held = false;
    ScriptedResponse response;
    std::size_t nextStep = 0;
    /// Copies of the current repeat step sent so far.
    qint64 repeated = 0;
    /// A repeat step waits for the socket to pass bytes on.
    bool awaitingDrain = false;
};

namespace {

/// Bytes a repeat step lets wait in the socket before it sends more.
constexpr qint64 kRepeatBacklog = 256 * 1024;

}  // namespace

// Port 0 lets the system pick a free port, which is read back into port_ so that baseUrl is valid
// before any client connects; failing to listen aborts, because no test could go on without it.
LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent), listener_(new QTcpServer(this)) {
    if (!listener_->listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "LoopbackHttpServer: cannot listen on 127.0.0.1: %s\n",
                     qPrintable(listener_->errorString()));
        std::abort();
    }
    port_ = listener_->serverPort();
    connect(listener_, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    for (auto& [socket, connection] : connections_) {
        // Signals are cut first so that a disconnected signal raised by abort cannot run the
        // erasing lambda while this loop walks connections_.
        socket->disconnect(this);
        socket->abort();
    }
}

QString LoopbackHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void LoopbackHttpServer::enqueue(ScriptedResponse response) {
    QMutexLocker lock(&mutex_);
    queue_.push_back(std::move(response));
}

void LoopbackHttpServer::route(QByteArray path, ScriptedResponse response) {
    QMutexLocker lock(&mutex_);
    // A later route for the same path replaces the earlier one; responseFor hands out a copy, so
    // one route answers any number of requests.
    routes_.insert_or_assign(std::move(path), std::move(response));
}

void LoopbackHttpServer::release() {
    // AutoConnection runs resumeHeld at once when called on the server's thread and queues it
    // there otherwise, so connections_ is not touched from a caller's thread.
    QMetaObject::invokeMethod(
        this, [this] { resumeHeld(); }, Qt::AutoConnection);
}

QList<RecordedRequest> LoopbackHttpServer::requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

int LoopbackHttpServer::requestCount() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(requests_.size());
}

void LoopbackHttpServer::accept() {
    // Loops because one newConnection signal can stand for several pending sockets.
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        connections_.emplace(socket, std::make_unique<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            auto found = connections_.find(socket);
            // Only a repeat step that stopped for a full buffer resumes here; other writes
            // finishing do not re-enter advance.
            if (found == connections_.end() || !found->second->awaitingDrain) return;
            found->second->awaitingDrain = false;
            advance(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.erase(socket);
            // deleteLater, because the socket is still emitting the signal that runs this lambda.
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    // Input accumulates, since a request can arrive split over several reads.
    connection.input += socket->readAll();

    // Handles several requests sent back to back; while a response is in progress the rest stays
    // buffered until advance queues another readFrom.
    while (!connection.responding) {
        const qsizetype headerEnd = connection.input.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        // Splitting on '\n' leaves a trailing '\r' on each line, which the trimmed() calls below
        // remove.
        const QList<QByteArray> lines = connection.input.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
        // A malformed request line leaves method and target empty; the empty path then matches no
        // route and takes the next queued response.
        if (requestLine.size() >= 2) {
            request.method = requestLine[0];
            request.target = requestLine[1];
        }
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            QByteArray name = lines[i].left(colon).trimmed();
            QByteArray value = lines[i].mid(colon + 1).trimmed();
            // A value that is not a number gives 0; when the header repeats, the last value
            // counts.
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
            request.headers.append({std::move(name), std::move(value)});
        }
        const qsizetype bodyStart = headerEnd + 4;
        // Returns without consuming anything, so the headers are parsed again once the rest of the
        // body arrives.
        if (connection.input.size() < bodyStart + contentLength) return;
        request.body = connection.input.mid(bodyStart, contentLength);
        connection.input.remove(0, bodyStart + contentLength);

        ScriptedResponse response = responseFor(request);
        {
            QMutexLocker lock(&mutex_);
            requests_.append(request);
        }
        // Emitted only after the request is in the record, so a slot that calls requests() already
        // sees it.
        emit requestReceived();
        startResponse(connection, std::move(response));
        advance(socket);
        // advance may have disconnected the socket and erased its Connection, leaving the
        // reference above dangling.
        if (connections_.find(socket) == connections_.end()) return;
    }
}

ScriptedResponse LoopbackHttpServer::responseFor(const RecordedRequest& request) {
    QMutexLocker lock(&mutex_);
    // Routes take precedence, so a routed request never uses up a queued response.
    auto routed = routes_.find(request.path());
    if (routed != routes_.end()) return routed->second;
    if (!queue_.empty()) {
        ScriptedResponse next = std::move(queue_.front());
        queue_.pop_front();
        return next;
    }
    return ScriptedResponse::withStatus(404, "no response scripted", "text/plain");
}

void LoopbackHttpServer::startResponse(Connection& connection, ScriptedResponse response) {
    QByteArray head = response.interim_ + "HTTP/1.1 " + QByteArray::number(response.status_) + ' ' +
                      reasonPhrase(response.status_) + "\r\n";
    for (const auto& [name, value] : response.headers_) head += name + ": " + value + "\r\n";
    switch (response.framing_) {
        case ScriptedResponse::Framing::chunked: head += "Transfer-Encoding: chunked\r\n"; break;
        case ScriptedResponse::Framing::contentLength: {
            qsizetype length = 0;
            for (const auto& step : response.steps_) {
                // Delays and holds add nothing. For send("abc") and repeat("xy", 3) the length is
                // 3 + 2*3 = 9; with closeMidStream it becomes 10, and only 9 bytes follow.
                if (const QByteArray* bytes = std::get_if<QByteArray>(&step)) length += bytes->size();
                if (const auto* repeat = std::get_if<ScriptedResponse::Repeat>(&step))
                    length += repeat->bytes.size() * repeat->times;
            }
            if (response.closeMidStream_) ++length;  // promise a byte that never comes
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
            break;
        }
        case ScriptedResponse::Framing::closeDelimited: head += "Connection: close\r\n"; break;
    }
    head += "\r\n";
    // The head is the first step, written unframed before anything else.
    response.steps_.insert(response.steps_.begin(), ScriptedResponse::Step{head});
    connection.responding = true;
    connection.response = std::move(response);
    // repeated needs no reset here, because each repeat step sets it back to 0 when it finishes.
    connection.nextStep = 0;
}

void LoopbackHttpServer::advance(QTcpSocket* socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    if (!connection.responding || connection.held) return;
    ScriptedResponse& response = connection.response;
    const bool chunked = response.framing_ == ScriptedResponse::Framing::chunked;

    const auto writeBody = [&](const QByteArray& bytes) {
        if (!chunked) {
            socket->write(bytes);
        } else if (!bytes.isEmpty()) {  // an empty chunk would end the body
            // The chunk size is in hex: 300 bytes give "12c\r\n", then the bytes, then "\r\n".
            socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        }
    };
    while (connection.nextStep < response.steps_.size()) {
        const ScriptedResponse::Step& step = response.steps_[connection.nextStep++];
        if (const QByteArray* bytes = std::get_if<QByteArray>(&step)) {
            const bool isHead = connection.nextStep == 1;
            if (isHead) {
                socket->write(*bytes);
            } else {
                writeBody(*bytes);
            }
        } else if (const auto* repeat = std::get_if<ScriptedResponse::Repeat>(&step)) {
            while (connection.repeated < repeat->times) {
                // The check comes before each write, so at most the backlog plus one copy waits in
                // the socket; with 1 MiB copies that is about 1.25 MiB.
                if (socket->bytesToWrite() > kRepeatBacklog) {
                    // The same repeat step runs again after the drain, and repeated keeps its
                    // count, so no copy is sent twice or skipped.
                    --connection.nextStep;  // on with this step once the socket passed bytes on
                    connection.awaitingDrain = true;
                    return;
                }
                writeBody(repeat->bytes);
                ++connection.repeated;
            }
            connection.repeated = 0;
        } else if (const auto* pause = std::get_if<std::chrono::milliseconds>(&step)) {
            // The timer is parented to the socket, so it dies with the socket; nextStep is already
            // past the delay, so the next step follows.
            QTimer::singleShot(*pause, socket, [this, socket] { advance(socket); });
            return;
        } else {
            // nextStep is already past the hold, so resumeHeld only clears held and calls advance
            // to go on with the following step.
            connection.held = true;
            return;
        }
    }

    // Clearing responding lets readFrom parse the next request on this connection.
    connection.responding = false;
    // With closeMidStream neither the last chunk nor the promised extra byte is sent.
    if (response.closeMidStream_ || response.framing_ == ScriptedResponse::Framing::closeDelimited) {
        socket->disconnectFromHost();
        return;
    }
    // The zero-length chunk ends a chunked body.
    if (chunked) socket->write("0\r\n\r\n");
    // Keep the connection for the next request; one may already be waiting.
    if (!connection.input.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, socket] { readFrom(socket); }, Qt::QueuedConnection);
}

void LoopbackHttpServer::resumeHeld() {
    // Sockets are collected first, because advance can disconnect a socket and erase it from
    // connections_ during the walk.
    std::vector<QTcpSocket*> held;
    for (auto& [socket, connection] : connections_) {
        if (connection->held) {
            connection->held = false;
            held.push_back(socket);
        }
    }
    for (QTcpSocket* socket : held) advance(socket);
}

// --- LoopbackHttpServerThread ---

LoopbackHttpServerThread::LoopbackHttpServerThread()
    : thread_(std::make_unique<QThread>()), anchor_(std::make_unique<QObject>()) {
    thread_->start();
    anchor_->moveToThread(thread_.get());
    // Blocking, so the constructor returns only once server_ exists, built in the new thread so
    // that its listener and sockets belong to that thread.
    QMetaObject::invokeMethod(
        anchor_.get(), [this] { server_ = new LoopbackHttpServer; }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServerThread::~LoopbackHttpServerThread() {
    // Deleted in its own thread, where its sockets live, before that thread's loop is stopped and
    // joined.
    QMetaObject::invokeMethod(
        anchor_.get(), [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

}  // namespace testsupport
