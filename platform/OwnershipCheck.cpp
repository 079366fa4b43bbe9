#include "platform/OwnershipCheck.h"

#include "platform/AccountDatabase.h"

#include <QDir>
#include <QFile>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>

namespace platform {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray procPath(int descriptor) { return "/proc/self/fd/" + QByteArray::number(descriptor); }

struct AclFree {
    void operator()(void* object) const { ::acl_free(object); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

/// The access ACL of what `descriptor` holds, a descriptor opened for a path only included (through
/// /proc, the only way to it); null when it cannot be read. Without ACL entries of its own it is
/// the one its mode gives.
Acl accessAcl(int descriptor) {
    Acl acl(::acl_get_fd(descriptor));
    if (!acl && errno == EBADF) acl.reset(::acl_get_file(procPath(descriptor).constData(), ACL_TYPE_ACCESS));
    return acl;
}

}  // namespace

QString realPath(int descriptor) {
    char real[PATH_MAX];
    const ssize_t length = ::readlink(procPath(descriptor).constData(), real, sizeof real);
    // Nothing for what has no path here (of another mount namespace, say).
    if (length <= 0 || length == static_cast<ssize_t>(sizeof real) || real[0] != '/') return QString();
    return QFile::decodeName(QByteArray(real, length));
}

std::optional<Distrust> OwnershipCheck::whyNotOwned(int descriptor, Distrust::Subject subject, const QString& path,
                                                    Use use) const {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return Distrust{subject, Distrust::Reason::cannotBeExamined, path, systemError(errno), QString()};
    }
    return whyNotOwned(descriptor, status, subject, path, use);
}

std::optional<Distrust> OwnershipCheck::whyNotOwned(int descriptor, const struct stat& status,
                                                    Distrust::Subject subject, const QString& path, Use use) const {
    const bool rootCounts = owners_ == Owners::userOrRoot || use == Use::holding;
    const bool ownOwner = status.st_uid == ::geteuid() || (rootCounts && status.st_uid == 0);
    const auto distrust = [&](Distrust::Reason reason) {
        const QString real = descriptor >= 0 ? realPath(descriptor) : QString();
        if (real.isEmpty() || real == QDir::cleanPath(path)) return Distrust{subject, reason, path, {}, {}};
        return Distrust{subject, reason, real, {}, path};
    };
    if (!ownOwner) return distrust(Distrust::Reason::belongsToAnotherUser);
    if (use == Use::holding && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) return std::nullopt;
    if (writableBySomeoneElse(descriptor, status)) return distrust(Distrust::Reason::writableByOthers);
    return std::nullopt;
}

bool OwnershipCheck::writableBySomeoneElse(int descriptor, const struct stat& status) const {
    const uid_t user = ::geteuid();
    if ((status.st_mode & S_IWOTH) != 0) return true;
    // With an ACL the group bits are its mask, which bounds every entry but the owner's and others':
    // without write there, no group and no user the ACL names may write.
    if ((status.st_mode & S_IWGRP) == 0) return false;
    const Acl acl = descriptor >= 0 ? accessAcl(descriptor) : Acl();
    if (!acl) return !accounts_.isPrivateGroupOf(status.st_gid, user);
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl.get(), which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0) return true;
        if (::acl_get_perm(permissions, ACL_WRITE) != 1) continue;
        switch (tag) {
            case ACL_USER: {
                const std::unique_ptr<void, AclFree> qualifier(::acl_get_qualifier(entry));
                if (!qualifier) return true;
                const uid_t named = *static_cast<const uid_t*>(qualifier.get());
                if (named != user && named != 0) return true;
                break;
            }
            case ACL_GROUP: {
                const std::unique_ptr<void, AclFree> qualifier(::acl_get_qualifier(entry));
                if (!qualifier || !accounts_.isPrivateGroupOf(*static_cast<const gid_t*>(qualifier.get()), user)) {
                    return true;
                }
                break;
            }
            case ACL_GROUP_OBJ:
                if (!accounts_.isPrivateGroupOf(status.st_gid, user)) return true;
                break;
            case ACL_OTHER: return true;
            default: break;  // the owner's, and the mask
        }
    }
    return false;
}

}  // namespace platform
