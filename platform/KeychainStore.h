// Generic-password items of the user's keyring, named by a service and an account.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace platform {

/// Every call returns at once and never runs an event loop of its own: the keyring may take long
/// (an unlock prompt, a Secret Service that does not answer). The completion runs later on the
/// calling thread's event loop, exactly once, unless `context` is destroyed first. Main thread.
class KeychainStore {
public:
    struct ReadResult {
        /// The item's secret; nothing when there is no item or it could not be read.
        std::optional<QByteArray> secret;
        /// Why the keyring could not be read; nothing when it answered (with an item or without).
        std::optional<QString> error;
    };
    using ReadCompletion = std::function<void(const ReadResult&)>;
    /// Nothing on success, else why the change was not made.
    using WriteCompletion = std::function<void(const std::optional<QString>& error)>;

    virtual ~KeychainStore() = default;

    virtual void readPassword(const QString& service, const QString& account, QObject* context,
                              ReadCompletion completion) = 0;
    /// Stores the secret, replacing the item's secret in place when the item exists.
    virtual void savePassword(const QString& service, const QString& account, const QByteArray& secret,
                              QObject* context, WriteCompletion completion) = 0;
    virtual void deletePassword(const QString& service, const QString& account, QObject* context,
                                WriteCompletion completion) = 0;
};

}  // namespace platform
