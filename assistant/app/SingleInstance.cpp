#include "assistant/app/SingleInstance.h"

#include "platform/ConsoleLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace app {

namespace {

constexpr char kSettingsRequest[] = "settings\n";
constexpr int kAnswerTimeoutMSecs = 3000;

}  // namespace

SingleInstance::SingleInstance(const QString& settingsFilePath, QObject* parent) : QObject(parent) {
    const QByteArray where = QFileInfo(settingsFilePath).absoluteFilePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(where, QCryptographicHash::Sha256).toHex().left(16);
    name_ = QStringLiteral("zarvo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim() {
    lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0);  // stale only when its process is gone
    if (lock_->tryLock(0)) {
        server_ = std::make_unique<QLocalServer>();
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(name_);  // left by a program that crashed
        server_->listen(name_);
        connect(server_.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    if (!socket->canReadLine()) return;
                    if (socket->readLine() == kSettingsRequest) emit settingsRequested();
                    socket->disconnectFromServer();
                });
            }
        });
        return Claim::first;
    }

    // The running program may have taken the lock a moment ago and not listen yet.
    const QDeadlineTimer deadline(kAnswerTimeoutMSecs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name_);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kSettingsRequest);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            socket.waitForDisconnected(int(deadline.remainingTime()));
            return Claim::askedRunning;
        }
        QThread::msleep(50);
    }
    return Claim::runningSilent;
}

std::optional<int> exitCodeIfAlreadyRunning(SingleInstance& instance) {
    switch (instance.claim()) {
        case SingleInstance::Claim::first:
            return std::nullopt;
        case SingleInstance::Claim::askedRunning:
            platform::logLine(QStringLiteral("[zarvo] Already running: the running zarvo opens its settings window."));
            return 0;
        case SingleInstance::Claim::runningSilent:
            platform::logLine(QStringLiteral("[zarvo] Already running, but the running zarvo does not answer."));
            return 1;
    }
    return 1;
}

}  // namespace app
