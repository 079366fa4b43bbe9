#include "platform/UserOwnedLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

/// Why `path` (followed to what it names) is not this user's alone; nothing when it is or when it
/// does not exist.
std::optional<QString> whyNotOwned(const QString& what, const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;  // nothing there
        return QStringLiteral("%1 %2 cannot be examined (%3)")
            .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString shown =
        real.isEmpty() || real == QDir::cleanPath(path) ? path : QStringLiteral("%1 (%2)").arg(real, path);
    if (status.st_uid != ::geteuid()) {
        return QStringLiteral("%1 %2 belongs to another user").arg(what, shown);
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return QStringLiteral("%1 %2 is writable by other users").arg(what, shown);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> whyNotUserOwned(const QString& filePath) {
    const QFileInfo file(QDir::cleanPath(QFileInfo(filePath).absoluteFilePath()));
    if (std::optional<QString> why = whyNotOwned(QStringLiteral("the folder"), file.absolutePath())) return why;
    if (std::optional<QString> why = whyNotOwned(QStringLiteral("the file"), file.filePath())) return why;
    // A file linked from elsewhere is replaced in the folder it really lies in.
    const QString real = file.canonicalFilePath();
    if (real.isEmpty()) return std::nullopt;
    return whyNotOwned(QStringLiteral("the folder"), QFileInfo(real).absolutePath());
}

bool makeUserOwnedFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(clean).isDir()) return true;
    if (!QDir().mkpath(QFileInfo(clean).absolutePath())) return false;
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || QFileInfo(clean).isDir();
}

}  // namespace platform
