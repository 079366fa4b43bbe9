/*
 * Stores secrets in a hash keyed by the (service, account) pair. Saving an existing pair
 * overwrites its secret, deleting an absent pair does nothing, and only saves are counted, not
 * reads or deletions.
 */
#include "tests/support/platform/InMemoryKeychainStore.h"

namespace platform {

std::optional<QByteArray> InMemoryKeychainStore::readPassword(const QString& service, const QString& account) {
    auto found = items_.constFind({service, account});
    if (found == items_.constEnd()) return std::nullopt;
    return *found;
}

void InMemoryKeychainStore::savePassword(const QString& service, const QString& account,
                                         const QByteArray& secret) {
    items_.insert({service, account}, secret);
    ++saveCount_;
}

void InMemoryKeychainStore::deletePassword(const QString& service, const QString& account) {
    items_.remove({service, account});
}

}  // namespace platform
