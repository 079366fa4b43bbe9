// Whether a file of the user's may be read and written where it lies: only where nobody else can
// put in its place what the program would take for the user's own.
#pragma once

#include <QString>

#include <optional>

namespace platform {

/// Why the file at `filePath` and the folder it lies in cannot be trusted, in a short English
/// phrase naming the culprit; nothing when each of them (after following symbolic links: the
/// folder the path names, the file, and the folder the file really lies in) belongs to this user
/// and is not writable by others, nor by a group other than the user's private group (the user's
/// primary group, named after the user, with nobody else in it). What does not exist yet is no reason.
std::optional<QString> whyNotUserOwned(const QString& filePath);

/// Makes `folder` if it is missing (and the folders above it), the folder itself open to its owner
/// only, so that it passes whyNotUserOwned() whatever the umask. Whether it is a folder now.
bool makeUserOwnedFolder(const QString& folder);

}  // namespace platform
