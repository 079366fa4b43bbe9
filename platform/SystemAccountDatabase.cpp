/*
 * Lists accounts and groups by walking the C library's process-wide password and group
 * enumerations.
 */
#include "platform/SystemAccountDatabase.h"

#include <grp.h>
#include <pwd.h>

namespace platform {

// setpwent rewinds the enumeration, so each call starts at the first entry; endpwent closes it.
std::vector<AccountDatabase::Account> SystemAccountDatabase::accounts() const {
    std::vector<Account> result;
    ::setpwent();
    while (const passwd* entry = ::getpwent()) result.push_back(fromEntry(*entry));
    ::endpwent();
    return result;
}

std::vector<AccountDatabase::Group> SystemAccountDatabase::groups() const {
    std::vector<Group> result;
    ::setgrent();
    while (const struct group* entry = ::getgrent()) result.push_back(fromEntry(*entry));
    ::endgrent();
    return result;
}

}  // namespace platform
