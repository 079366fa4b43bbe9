// The system's accounts and groups: who may be in a group, so who may write what the group may.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

struct group;
struct passwd;

namespace platform {

class AccountDatabase {
public:
    struct Account {
        QString name;
        uid_t uid = 0;
        gid_t primaryGroup = 0;
    };
    struct Group {
        QString name;
        gid_t gid = 0;
        QStringList members;
    };

    virtual ~AccountDatabase() = default;

    /// Every entry of the account and of the group database, as the system lists them (one id may
    /// have several entries).
    virtual std::vector<Account> accounts() const = 0;
    virtual std::vector<Group> groups() const = 0;

    /// Whether nobody but the account `uid` can be in the group `gid`: it is that account's primary
    /// group and named after it; no other account has it as its primary group; every entry that
    /// carries its id is that one name; and no entry lists a member but that account.
    bool isPrivateGroupOf(gid_t gid, uid_t uid) const;

    /// The entries as the C library gives them.
    static Account fromEntry(const passwd& entry);
    static Group fromEntry(const struct group& entry);
};

}  // namespace platform
