#include "platform/OwnershipCheck.h"

#include "platform/AccountDatabase.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray procPath(int descriptor) { return "/proc/self/fd/" + QByteArray::number(descriptor); }

}  // namespace

QString realPath(int descriptor) {
    char real[PATH_MAX];
    const ssize_t length = ::readlink(procPath(descriptor).constData(), real, sizeof real);
    // Nothing for what has no path here (of another mount namespace, say).
    if (length <= 0 || length == static_cast<ssize_t>(sizeof real) || real[0] != '/') return QString();
    return QFile::decodeName(QByteArray(real, length));
}

QString shownPath(int descriptor, const QString& path) {
    const QString real = realPath(descriptor);
    return real.isEmpty() || real == QDir::cleanPath(path) ? path : QStringLiteral("%1 (%2)").arg(real, path);
}

std::optional<Distrust> OwnershipCheck::whyNotOwned(int descriptor, Distrust::Subject subject, const QString& path,
                                                    bool stickyFolderWillDo) const {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return Distrust{subject, Distrust::Reason::cannotBeExamined, path, systemError(errno)};
    }
    return whyNotOwned(descriptor, status, subject, path, stickyFolderWillDo);
}

std::optional<Distrust> OwnershipCheck::whyNotOwned(int descriptor, const struct stat& status,
                                                    Distrust::Subject subject, const QString& path,
                                                    bool stickyFolderWillDo) const {
    const bool ownOwner = status.st_uid == ::geteuid() || (owners_ == Owners::userOrRoot && status.st_uid == 0);
    const auto distrust = [&](Distrust::Reason reason) {
        return Distrust{subject, reason, descriptor >= 0 ? shownPath(descriptor, path) : path, QString()};
    };
    if (!ownOwner) return distrust(Distrust::Reason::belongsToAnotherUser);
    if (stickyFolderWillDo && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) return std::nullopt;
    if (writableBySomeoneElse(descriptor, status)) return distrust(Distrust::Reason::writableByOthers);
    return std::nullopt;
}

bool OwnershipCheck::writableBySomeoneElse([[maybe_unused]] int descriptor, const struct stat& status) const {
    if ((status.st_mode & S_IWOTH) != 0) return true;
    return (status.st_mode & S_IWGRP) != 0 && !accounts_.isPrivateGroupOf(status.st_gid, ::geteuid());
}

}  // namespace platform
