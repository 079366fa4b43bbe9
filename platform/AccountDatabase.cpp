/*
 * Decides whether only one account can belong to a group, working from the entry lists that the
 * virtual accounts() and groups() supply, and turns C library passwd and group entries into those
 * lists' types. isPrivateGroupOf reads each list once and returns false at the first entry that
 * would let anyone else in.
 */
#include "platform/AccountDatabase.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>

namespace platform {

bool AccountDatabase::isPrivateGroupOf(gid_t gid, uid_t uid) const {
    // Kept in a local so that the iterator user, used to the end, points into live storage.
    const std::vector<Account> everyAccount = accounts();
    const auto user = std::find_if(everyAccount.begin(), everyAccount.end(),
                                   [uid](const Account& account) { return account.uid == uid; });
    // An unknown uid, or a gid that is not that user's primary group, is refused at once.
    if (user == everyAccount.end() || user->primaryGroup != gid) return false;
    // Another account of the same id is the same user to the system.
    const bool sharedAsPrimary = std::any_of(everyAccount.begin(), everyAccount.end(), [&](const Account& account) {
        return account.primaryGroup == gid && account.uid != uid;
    });
    if (sharedAsPrimary) return false;
    bool named = false;
    for (const Group& entry : groups()) {
        if (entry.gid != gid) continue;
        if (entry.name != user->name) return false;
        const bool onlyTheUser = std::all_of(entry.members.begin(), entry.members.end(),
                                             [&](const QString& member) { return member == user->name; });
        if (!onlyTheUser) return false;
        named = true;
    }
    // A gid with no group entry at all stays unnamed and is refused.
    return named;
}

AccountDatabase::Account AccountDatabase::fromEntry(const passwd& entry) {
    return {QString::fromLocal8Bit(entry.pw_name), entry.pw_uid, entry.pw_gid};
}

AccountDatabase::Group AccountDatabase::fromEntry(const struct group& entry) {
    Group result{QString::fromLocal8Bit(entry.gr_name), entry.gr_gid, {}};
    // gr_mem ends with a null pointer; a null array gives no members.
    for (char** member = entry.gr_mem; member && *member; ++member)
        result.members.append(QString::fromLocal8Bit(*member));
    return result;
}

}  // namespace platform
