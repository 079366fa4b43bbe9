// Where a file of the user's may be read and written: only where nobody else can put in its place
// what the program would take for the user's own. Each folder is opened once and checked by what was
// opened (see OwnershipCheck); what is below it is opened through it, never again by a path that
// may lead elsewhere a moment later.
#pragma once

#include "platform/Distrust.h"
#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace platform {

class OwnershipCheck;

/// Nothing there (yet): no such folder.
struct Missing {};

/// A folder opened to work in, the file or folder it lies in, and where links lead.
using OpenedFolder = std::variant<Missing, FileDescriptor, Distrust>;

/// Opens the folder at `path` (a symbolic link in its place followed) to read and write in. It
/// must pass `check`, and nobody else may change the folder it lies in (both the one the path names
/// and, for a linked folder, the one it really lies in): of the user's or root's, and writable by
/// nobody else, or only with the sticky bit (as /tmp). Missing when it, or the folder above it,
/// does not exist.
OpenedFolder openUserOwnedFolder(const QString& path, const OwnershipCheck& check);

/// A file's place: the folder its path names, and after its symbolic links (which are followed
/// only through folders nobody else may change) the folder it really lies in and its name there.
struct UserOwnedFilePlace {
    FileDescriptor folder;
    QString folderPath;
    QByteArray name;
    FileDescriptor realFolder;
    QString realFolderPath;
    QByteArray realName;
    /// Whether the path's file is a symbolic link.
    bool linked = false;
};

/// Opens the place of the file at `filePath` (which need not exist; a link that leads nowhere, or
/// through too many links, is left where it stands). Missing when its folder does not exist.
std::variant<Missing, UserOwnedFilePlace, Distrust> locateUserOwnedFile(const QString& filePath,
                                                                        const OwnershipCheck& check);

/// Makes `folder` if it is missing (and the folders above it), the folder itself open to its owner
/// only, so that it passes the check whatever the umask. Whether it is a folder now.
bool makeUserOwnedFolder(const QString& folder);

}  // namespace platform
