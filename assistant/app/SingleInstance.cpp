#include "assistant/app/SingleInstance.h"

#include "platform/ConsoleLog.h"
#include "platform/OwnershipCheck.h"
#include "platform/UserOwnedLocation.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace app {

namespace {

constexpr char kSettingsRequest[] = "settings\n";
constexpr int kAnswerTimeoutMSecs = 3000;
/// The lock file holds a process id and a socket path; what is beyond is not read.
constexpr qsizetype kMaxLockFileBytes = 4096;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// A directory (not a link to one) of this user's that nobody else may enter or change.
bool isPrivateDirectory(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

SingleInstance::SingleInstance(const QString& settingsFilePath, QObject* parent)
    : SingleInstance(
          settingsFilePath, [] { return privateRuntimeDirectory(); }, parent) {}

SingleInstance::SingleInstance(const QString& settingsFilePath, const QString& runtimeDirectory, QObject* parent)
    : SingleInstance(
          settingsFilePath, [runtimeDirectory] { return runtimeDirectory; }, parent) {
    placeSocket();  // known already
}

SingleInstance::SingleInstance(const QString& settingsFilePath, std::function<QString()> runtimeDirectory,
                               QObject* parent)
    : QObject(parent), runtimeDirectory_(std::move(runtimeDirectory)) {
    const QString settings = canonicalPath(settingsFilePath);
    digest_ =
        QString::fromLatin1(QCryptographicHash::hash(settings.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // Only where the user may write: a folder of root's (a dotfile manager's store) cannot hold it.
    const platform::OwnershipCheck check(accounts_, platform::OwnershipCheck::Owners::user);
    platform::OpenedFolder folder = platform::openUserOwnedFolder(QFileInfo(settings).absolutePath(), check);
    if (const platform::Distrust* why = std::get_if<platform::Distrust>(&folder)) untrustedBecause_ = why->inEnglish();
    if (!untrustedBecause_) {
        lockFilePath_ = settings + QStringLiteral(".lock");
        return;
    }
    // Not where another user could hold it, or read from it where this one listens.
    placeSocket();
    if (!socketPath_.isEmpty()) {
        lockFilePath_ =
            QDir(QFileInfo(socketPath_).absolutePath()).filePath(QStringLiteral("zarvo-%1.lock").arg(digest_));
    }
}

void SingleInstance::placeSocket() {
    if (!runtimeDirectory_) return;
    const QString directory = std::exchange(runtimeDirectory_, nullptr)();
    if (!directory.isEmpty()) socketPath_ = QDir(directory).filePath(QStringLiteral("zarvo-%1.socket").arg(digest_));
}

SingleInstance::~SingleInstance() {
    server_.reset();
    if (lockDescriptor_ >= 0) ::close(lockDescriptor_);
}

QString SingleInstance::privateRuntimeDirectory(const QString& xdgRuntimeDirectory, const QString& fallbackParent) {
    if (!xdgRuntimeDirectory.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDirectory) &&
        isPrivateDirectory(QFileInfo(xdgRuntimeDirectory).canonicalFilePath())) {
        return QDir::cleanPath(xdgRuntimeDirectory);
    }
    // Not the temporary directory of the environment: every start of this user, whatever its
    // TMPDIR, must find the same one.
    const QString own = QDir(fallbackParent).filePath(QStringLiteral("zarvo-%1").arg(::getuid()));
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        return {};  // someone else's, or no directory: nothing in it can be trusted
    }
    if ((status.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return {};
    return own;
}

QString SingleInstance::privateRuntimeDirectory() {
    return privateRuntimeDirectory(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString SingleInstance::canonicalPath(const QString& path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        if (info.isRoot() || info.fileName().isEmpty()) break;
        missing.prepend(info.fileName());
        existing = info.absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    QString result = canonical.isEmpty() ? existing : canonical;
    for (const QString& part : missing) result = QDir(result).filePath(part);
    return result;
}

SingleInstance::Claim SingleInstance::claim() {
    if (untrustedBecause_) {
        platform::logLine(QStringLiteral("[zarvo] The single-instance lock is not kept beside the settings file: %1.")
                              .arg(*untrustedBecause_));
    }
    bool taken = false;
    if (const std::optional<QString> problem = lock(taken)) {
        platform::logLine(QStringLiteral("[zarvo] Cannot use the single-instance lock %1: %2; "
                                         "another start will not find this one.")
                              .arg(lockFilePath_, *problem));
        return Claim::first;
    }
    if (!taken) return askRunning();
    listen();
    return Claim::first;
}

std::optional<QString> SingleInstance::lock(bool& taken) {
    // Beside the settings file, which the program writes there anyway: every start on that file
    // meets this lock, whatever its runtime directory. A lock the kernel holds for the process and
    // drops with it: no file left behind, whatever it holds and whichever host wrote it, can refuse
    // a start; only a running holder can.
    if (lockFilePath_.isEmpty()) return QStringLiteral("there is no private folder for it");
    const QString folderPath = QFileInfo(lockFilePath_).absolutePath();
    platform::makeUserOwnedFolder(folderPath);
    if (untrustedBecause_) {
        // The private runtime folder, this user's alone.
        lockFolder_ = platform::FileDescriptor(
            ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!lockFolder_) return systemError(errno);
    } else {
        // The settings folder, looked at again now that it exists, and the lock made in what was looked at.
        const platform::OwnershipCheck check(accounts_, platform::OwnershipCheck::Owners::user);
        platform::OpenedFolder folder = platform::openUserOwnedFolder(folderPath, check);
        if (const platform::Distrust* why = std::get_if<platform::Distrust>(&folder)) return why->inEnglish();
        if (std::holds_alternative<platform::Missing>(folder)) return systemError(ENOENT);
        lockFolder_ = std::move(std::get<platform::FileDescriptor>(folder));
    }
    const QByteArray name = QFile::encodeName(QFileInfo(lockFilePath_).fileName());
    const int descriptor =
        ::openat(lockFolder_.get(), name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return systemError(errno);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::getuid()) {
        ::close(descriptor);
        return QStringLiteral("it belongs to another user");
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK) return std::nullopt;
        return systemError(error);
    }
    // The holder's process id, for whoever looks, and where a later start reaches it.
    placeSocket();
    const QByteArray content =
        QByteArray::number(static_cast<qint64>(::getpid())) + '\n' + QFile::encodeName(socketPath_) + '\n';
    if (::ftruncate(descriptor, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(descriptor, content.constData(), content.size(), 0);
    }
    lockDescriptor_ = descriptor;
    taken = true;
    return std::nullopt;
}

void SingleInstance::listen() {
    if (socketPath_.isEmpty()) {
        platform::logLine(
            QStringLiteral("[zarvo] No private folder for the single-instance socket; "
                           "another start will not reach this one."));
        return;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath_);  // left by a program that ended without cleaning up
    if (!server_->listen(socketPath_)) {
        platform::logLine(QStringLiteral("[zarvo] Cannot listen at %1: %2; another start will not reach this one.")
                              .arg(socketPath_, server_->errorString()));
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const auto drop = [socket] {
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        };
        // A request is one short line, sent at once: a connection that sends more, or nothing for
        // long, is let go.
        socket->setReadBufferSize(kMaxMessageBytes);
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, drop);
        idle->start(kIdleTimeoutMSecs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket, drop] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxMessageBytes) drop();
                return;
            }
            if (socket->readLine(kMaxMessageBytes + 1) == kSettingsRequest) emit settingsRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0) read();
    }
}

std::optional<QString> SingleInstance::runningSocket() const {
    const QByteArray name = QFile::encodeName(QFileInfo(lockFilePath_).fileName());
    const int descriptor = ::openat(lockFolder_.get(), name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    QByteArray content(kMaxLockFileBytes, '\0');
    ssize_t length = -1;
    if (::fstat(descriptor, &status) == 0 && status.st_uid == ::getuid()) {
        length = ::pread(descriptor, content.data(), content.size(), 0);
    }
    ::close(descriptor);
    if (length <= 0) return std::nullopt;
    content.truncate(length);
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 2) return std::nullopt;
    const QString socket = QFile::decodeName(lines[1]);
    if (!QDir::isAbsolutePath(socket)) return std::nullopt;
    // Only in a directory nobody else may enter or change, and only a socket of this user's: another
    // user's socket would be handed the request.
    if (!isPrivateDirectory(QFileInfo(QFileInfo(socket).absolutePath()).canonicalFilePath())) return std::nullopt;
    const QByteArray path = QFile::encodeName(socket);
    if (::lstat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()) {
        return std::nullopt;
    }
    return socket;
}

SingleInstance::Claim SingleInstance::askRunning() {
    // The running program may have taken the lock a moment ago and not listen yet.
    const QDeadlineTimer deadline(kAnswerTimeoutMSecs);
    while (!deadline.hasExpired()) {
        if (const std::optional<QString> running = runningSocket()) {
            QLocalSocket socket;
            socket.connectToServer(*running);
            if (socket.waitForConnected(int(deadline.remainingTime()))) {
                socket.write(kSettingsRequest);
                socket.waitForBytesWritten(int(deadline.remainingTime()));
                socket.waitForDisconnected(int(deadline.remainingTime()));
                return Claim::askedRunning;
            }
        }
        QThread::msleep(50);
    }
    return Claim::runningSilent;
}

std::optional<int> exitCodeIfAlreadyRunning(SingleInstance& instance) {
    switch (instance.claim()) {
        case SingleInstance::Claim::first: return std::nullopt;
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
