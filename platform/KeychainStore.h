// Generic-password items of the user's keyring, named by a service and an account.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

/// Synchronous from the caller's view; used from the main thread.
class KeychainStore {
public:
    virtual ~KeychainStore() = default;

    /// The secret of the item, or nothing when there is no item or it cannot be read.
    virtual std::optional<QByteArray> readPassword(const QString& service, const QString& account) = 0;
    /// Stores the secret, replacing the item's secret in place when the item exists.
    virtual void savePassword(const QString& service, const QString& account, const QByteArray& secret) = 0;
    virtual void deletePassword(const QString& service, const QString& account) = 0;
};

}  // namespace platform
