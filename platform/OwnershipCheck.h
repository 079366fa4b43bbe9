// The rules by which a file or folder counts as the user's own, applied to what was opened (a
// descriptor and its status), never to a path, which may lead elsewhere a moment later.
#pragma once

#include "platform/Distrust.h"

#include <sys/stat.h>

#include <optional>

namespace platform {

class AccountDatabase;

class OwnershipCheck {
public:
    /// Whose files and folders count as the user's own besides the user's: root's, where the
    /// program only reads (root can change anything anyway; a dotfile manager's read-only store
    /// belongs to root), or none, where the program must be able to write.
    enum class Owners { user, userOrRoot };

    /// `accounts` must outlive the check.
    OwnershipCheck(const AccountDatabase& accounts, Owners owners) : accounts_(accounts), owners_(owners) {}

    /// What is looked at: what the program reads and writes itself (the file, the folder it makes
    /// its files in), or a folder that only holds such a thing, which nobody else may rename or
    /// replace. A holding folder may also be root's, and may be one others may write if it has the
    /// sticky bit: nobody else can rename or remove what belongs to the user or root there.
    enum class Use { itself, holding };

    /// Why what `descriptor` holds (whose status is `status`) may have been put there or changed by
    /// someone else; nothing when it belongs to the user (or to root, where that counts) and nobody
    /// else may write it: not others, not its group unless that is the user's private group (see
    /// AccountDatabase::isPrivateGroupOf), nor a user or group its ACL names. With `descriptor` -1
    /// the status alone is looked at (an ACL is not read). `path` is how it was reached, for the
    /// reason.
    std::optional<Distrust> whyNotOwned(int descriptor, const struct stat& status, Distrust::Subject subject,
                                        const QString& path, Use use = Use::itself) const;

    /// The same after looking at `descriptor`.
    std::optional<Distrust> whyNotOwned(int descriptor, Distrust::Subject subject, const QString& path,
                                        Use use = Use::itself) const;

private:
    bool writableBySomeoneElse(int descriptor, const struct stat& status) const;

    const AccountDatabase& accounts_;
    Owners owners_;
};

/// The path by which the system knows what `descriptor` holds; empty when it cannot tell.
QString realPath(int descriptor);

}  // namespace platform
