#include "platform/UserOwnedLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

namespace {

/// Whether `gid` is the user's private group: the user's primary group, named after the user, with
/// nobody else among its members. Systems that give each user such a group also set a umask that
/// leaves new files and folders group-writable, and only the user can write through that group.
bool isPrivateGroupOfUser(gid_t gid) {
    if (gid != ::getgid()) return false;
    // The reentrant look-ups, with a buffer grown until the entry fits.
    const auto lookUp = [](auto&& lookup, auto& entry) {
        std::vector<char> buffer(4096);
        std::remove_reference_t<decltype(entry)>* found = nullptr;
        int error = 0;
        while ((error = lookup(&entry, buffer.data(), buffer.size(), &found)) == ERANGE) buffer.resize(buffer.size() * 2);
        return error == 0 && found ? std::move(buffer) : std::vector<char>{};
    };
    struct passwd user {};
    const std::vector<char> userStrings = lookUp(
        [](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return ::getpwuid_r(::geteuid(), entry, buffer, size, found);
        },
        user);
    struct group group {};
    const std::vector<char> groupStrings = lookUp(
        [gid](struct group* entry, char* buffer, std::size_t size, struct group** found) {
            return ::getgrgid_r(gid, entry, buffer, size, found);
        },
        group);
    if (userStrings.empty() || groupStrings.empty() || std::strcmp(group.gr_name, user.pw_name) != 0) return false;
    for (char** member = group.gr_mem; *member; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0) return false;
    }
    return true;
}

/// Why `path` (followed to what it names) is not this user's alone; nothing when it is or when it
/// does not exist.
std::optional<QString> whyNotOwned(const QString& what, const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;  // nothing there
        return QStringLiteral("%1 %2 cannot be examined (%3)")
            .arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
    }
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString shown =
        real.isEmpty() || real == QDir::cleanPath(path) ? path : QStringLiteral("%1 (%2)").arg(real, path);
    if (status.st_uid != ::geteuid()) {
        return QStringLiteral("%1 %2 belongs to another user").arg(what, shown);
    }
    const bool writableByGroup = (status.st_mode & S_IWGRP) != 0 && !isPrivateGroupOfUser(status.st_gid);
    if ((status.st_mode & S_IWOTH) != 0 || writableByGroup) {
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
