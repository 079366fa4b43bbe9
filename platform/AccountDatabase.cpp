#include "platform/AccountDatabase.h"

#include <grp.h>
#include <pwd.h>

#include <unistd.h>

#include <algorithm>

namespace platform {

bool AccountDatabase::isPrivateGroupOf(gid_t gid, uid_t uid) const {
    if (gid != ::getgid()) return false;
    const std::vector<Account> everyAccount = accounts();
    const auto user = std::find_if(everyAccount.begin(), everyAccount.end(),
                                   [uid](const Account& account) { return account.uid == uid; });
    const std::vector<Group> everyGroup = groups();
    const auto group =
        std::find_if(everyGroup.begin(), everyGroup.end(), [gid](const Group& entry) { return entry.gid == gid; });
    if (user == everyAccount.end() || group == everyGroup.end() || group->name != user->name) return false;
    return std::all_of(group->members.begin(), group->members.end(),
                       [&](const QString& member) { return member == user->name; });
}

AccountDatabase::Account AccountDatabase::fromEntry(const passwd& entry) {
    return {QString::fromLocal8Bit(entry.pw_name), entry.pw_uid, entry.pw_gid};
}

AccountDatabase::Group AccountDatabase::fromEntry(const struct group& entry) {
    Group result{QString::fromLocal8Bit(entry.gr_name), entry.gr_gid, {}};
    for (char** member = entry.gr_mem; member && *member; ++member)
        result.members.append(QString::fromLocal8Bit(*member));
    return result;
}

}  // namespace platform
