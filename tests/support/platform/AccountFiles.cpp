/*
 * Reads made-up passwd and group files with the C library's fgetpwent and fgetgrent, and turns
 * each entry into the database's own types through AccountDatabase::fromEntry.
 */
#include "tests/support/platform/AccountFiles.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <stdio.h>

#include <memory>

namespace platform {

namespace {

/// Each entry the C library reads from the file at `path` with `next`, made one of ours.
template <typename Entry, typename Next>
auto entriesOf(const QString& path, Next next) {
    std::vector<decltype(AccountDatabase::fromEntry(std::declval<const Entry&>()))> result;
    // The "e" mode opens the file close-on-exec, and the unique_ptr closes it on every return; a
    // file that cannot be opened gives an empty list instead of an error.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(::fopen(QFile::encodeName(path).constData(), "re"), ::fclose);
    if (!file) return result;
    while (const Entry* entry = next(file.get())) result.push_back(AccountDatabase::fromEntry(*entry));
    return result;
}

}  // namespace

AccountFiles::AccountFiles(QString passwdPath, QString groupPath)
    : passwdPath_(std::move(passwdPath)), groupPath_(std::move(groupPath)) {}

std::vector<AccountDatabase::Account> AccountFiles::accounts() const {
    return entriesOf<passwd>(passwdPath_, ::fgetpwent);
}

std::vector<AccountDatabase::Group> AccountFiles::groups() const {
    return entriesOf<struct group>(groupPath_, ::fgetgrent);
}

}  // namespace platform
