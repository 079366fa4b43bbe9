// An account database read from files in the form of /etc/passwd and /etc/group: accounts and
// groups a test makes up.
#pragma once

#include "platform/AccountDatabase.h"

namespace platform {

class AccountFiles final : public AccountDatabase {
public:
    AccountFiles(QString passwdPath, QString groupPath);

    std::vector<Account> accounts() const override;
    std::vector<Group> groups() const override;

private:
    QString passwdPath_;
    QString groupPath_;
};

}  // namespace platform
