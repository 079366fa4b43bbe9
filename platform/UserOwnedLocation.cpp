#include "platform/UserOwnedLocation.h"

#include "platform/OwnershipCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

/// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// Opens the folder `relative` names from `at` (links followed), readable where the user may read
/// it, for looking at only where not.
FileDescriptor openFolder(int at, const QByteArray& relative) {
    FileDescriptor folder(::openat(at, relative.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder && errno == EACCES)
        folder = FileDescriptor(::openat(at, relative.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder;
}

bool sameNode(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

/// Why the folder `folder` really lies in may be changed by someone else; nothing when it may not,
/// when it is `checked` (looked at already), or when `folder` is the root.
std::optional<Distrust> whyParentNotOwned(int folder, int checked, const QString& folderPath,
                                          const OwnershipCheck& check) {
    FileDescriptor parent = openFolder(folder, "..");
    struct stat status {};
    const int error = !parent || ::fstat(parent.get(), &status) != 0 ? errno : 0;
    QString parentPath = parent ? realPath(parent.get()) : QString();
    if (parentPath.isEmpty()) parentPath = QFileInfo(folderPath).absolutePath();
    if (error != 0) {
        return Distrust{Distrust::Subject::folder, Distrust::Reason::cannotBeExamined, parentPath, systemError(error),
                        QString()};
    }
    struct stat other {};
    if (::fstat(folder, &other) == 0 && sameNode(status, other)) return std::nullopt;
    if (checked >= 0 && ::fstat(checked, &other) == 0 && sameNode(status, other)) return std::nullopt;
    return check.whyNotOwned(parent.get(), status, Distrust::Subject::folder, parentPath, OwnershipCheck::Use::holding);
}

OpenedFolder opened(FileDescriptor folder, const QString& path) {
    if (folder) return folder;
    if (errno == ENOENT || errno == ENOTDIR) return Missing{};
    return Distrust{Distrust::Subject::folder, Distrust::Reason::cannotBeExamined, path, systemError(errno), QString()};
}

/// Opens the folder a link at `at` leads to through `relative`, which only holds the file the
/// program reads or replaces: a folder of root's, or a sticky one (as a package store), will do.
OpenedFolder openFolderALinkLeadsTo(int at, const QByteArray& relative, const QString& path,
                                    const OwnershipCheck& check) {
    OpenedFolder folder = opened(openFolder(at, relative), path);
    const FileDescriptor* descriptor = std::get_if<FileDescriptor>(&folder);
    if (!descriptor) return folder;
    if (auto why =
            check.whyNotOwned(descriptor->get(), Distrust::Subject::folder, path, OwnershipCheck::Use::holding)) {
        return *why;
    }
    if (auto why = whyParentNotOwned(descriptor->get(), -1, path, check)) return *why;
    return folder;
}

/// What the link `name` in `folder` holds; nothing when it is no link.
std::optional<QByteArray> linkText(int folder, const QByteArray& name) {
    QByteArray text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.constData(), text.data(), text.size());
        if (length < 0) return std::nullopt;
        if (length < text.size()) return text.left(length);
        text.resize(text.size() * 2);
    }
}

}  // namespace

OpenedFolder openUserOwnedFolder(const QString& path, const OwnershipCheck& check) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(clean);
    const QString parentPath = info.absolutePath();
    if (info.isRoot()) {
        OpenedFolder root = opened(openFolder(AT_FDCWD, "/"), clean);
        if (const FileDescriptor* descriptor = std::get_if<FileDescriptor>(&root)) {
            if (auto why = check.whyNotOwned(descriptor->get(), Distrust::Subject::folder, clean)) return *why;
        }
        return root;
    }
    // The folder above first, and the folder opened through it: whoever may change the folder above
    // could otherwise put another in place after the look and before the use.
    OpenedFolder parent = opened(openFolder(AT_FDCWD, QFile::encodeName(parentPath)), parentPath);
    const FileDescriptor* parentDescriptor = std::get_if<FileDescriptor>(&parent);
    if (!parentDescriptor) return parent;
    if (auto why = check.whyNotOwned(parentDescriptor->get(), Distrust::Subject::folder, parentPath,
                                     OwnershipCheck::Use::holding)) {
        return *why;
    }
    OpenedFolder folder = opened(openFolder(parentDescriptor->get(), QFile::encodeName(info.fileName())), clean);
    const FileDescriptor* descriptor = std::get_if<FileDescriptor>(&folder);
    if (!descriptor) return folder;
    if (auto why = check.whyNotOwned(descriptor->get(), Distrust::Subject::folder, clean)) return *why;
    // A linked folder lies elsewhere: the folder it really lies in is looked at too.
    if (auto why = whyParentNotOwned(descriptor->get(), parentDescriptor->get(), clean, check)) return *why;
    return folder;
}

std::variant<Missing, UserOwnedFilePlace, Distrust> locateUserOwnedFile(const QString& filePath,
                                                                        const OwnershipCheck& check) {
    const QFileInfo file(QDir::cleanPath(QFileInfo(filePath).absoluteFilePath()));
    OpenedFolder folder = openUserOwnedFolder(file.absolutePath(), check);
    if (const Distrust* why = std::get_if<Distrust>(&folder)) return *why;
    if (std::holds_alternative<Missing>(folder)) return Missing{};

    UserOwnedFilePlace place;
    place.folder = std::move(std::get<FileDescriptor>(folder));
    place.folderPath = file.absolutePath();
    place.name = QFile::encodeName(file.fileName());
    place.realFolder = place.folder.duplicate();
    place.realFolderPath = place.folderPath;
    place.realName = place.name;
    // A file linked from elsewhere (a dotfiles folder, a dotfile manager's store) is read and
    // replaced where it really lies, each link read in a folder already looked at.
    for (int links = 0; links < kMaxLinks; ++links) {
        const std::optional<QByteArray> target = linkText(place.realFolder.get(), place.realName);
        if (!target) break;
        const qsizetype slash = target->lastIndexOf('/');
        const QByteArray name = target->mid(slash + 1);
        const QByteArray folderOfTarget = slash < 0    ? QByteArray(".")
                                          : slash == 0 ? QByteArray("/")
                                                       : target->left(slash);
        if (name.isEmpty() || name == "." || name == "..") break;
        const QString targetFolderPath =
            QDir::cleanPath(QDir(place.realFolderPath).absoluteFilePath(QFile::decodeName(folderOfTarget)));
        OpenedFolder next = openFolderALinkLeadsTo(place.realFolder.get(), folderOfTarget, targetFolderPath, check);
        if (const Distrust* why = std::get_if<Distrust>(&next)) return *why;
        if (std::holds_alternative<Missing>(next)) break;  // a link that leads nowhere
        place.realFolder = std::move(std::get<FileDescriptor>(next));
        place.realFolderPath = targetFolderPath;
        place.realName = name;
        place.linked = true;
    }
    return place;
}

bool makeUserOwnedFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(clean).isDir()) return true;
    if (!QDir().mkpath(QFileInfo(clean).absolutePath())) return false;
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || QFileInfo(clean).isDir();
}

}  // namespace platform
