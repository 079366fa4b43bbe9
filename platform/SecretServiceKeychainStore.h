// The keychain of the running program: the desktop's Secret Service, through QtKeychain's jobs.
//
// Where a secret cannot be saved (no Secret Service, a keyring that refuses), it is kept in this
// object's memory for the rest of the session, where reads find it; the save still completes with
// the keyring's error (and one line on standard output, once). A secret is never written to disk in plain text.
#pragma once

#include "platform/KeychainStore.h"

#include <QHash>
#include <QPair>

#include <memory>

namespace platform {

class SecretServiceKeychainStore final : public KeychainStore {
public:
    SecretServiceKeychainStore();
    ~SecretServiceKeychainStore() override;

    void readPassword(const QString& service, const QString& account, QObject* context,
                      ReadCompletion completion) override;
    void savePassword(const QString& service, const QString& account, const QByteArray& secret, QObject* context,
                      WriteCompletion completion) override;
    void deletePassword(const QString& service, const QString& account, QObject* context,
                        WriteCompletion completion) override;

private:
    struct SessionOnly;
    std::shared_ptr<SessionOnly> sessionOnly_;
};

}  // namespace platform
