// The accounts and groups the system's name service lists (local files, and whatever else
// nsswitch.conf names that can list its entries).
#pragma once

#include "platform/AccountDatabase.h"

namespace platform {

/// Lists the entries afresh on every call. Main thread: the C library keeps one listing position
/// for the whole process.
class SystemAccountDatabase final : public AccountDatabase {
public:
    std::vector<Account> accounts() const override;
    std::vector<Group> groups() const override;
};

}  // namespace platform
