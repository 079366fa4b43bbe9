// The keychain of the running program: the desktop's Secret Service, through QtKeychain.
//
// Where no Secret Service can be reached, reads give nothing and a saved secret is kept in this
// object's memory for the rest of the session (one line on standard output says so, once). A secret
// is never written to disk in plain text.
#pragma once

#include "platform/KeychainStore.h"

#include <QHash>
#include <QPair>

namespace platform {

class SecretServiceKeychainStore final : public KeychainStore {
public:
    std::optional<QByteArray> readPassword(const QString& service, const QString& account) override;
    void savePassword(const QString& service, const QString& account, const QByteArray& secret) override;
    void deletePassword(const QString& service, const QString& account) override;

private:
    QHash<QPair<QString, QString>, QByteArray> sessionOnly_;
    bool toldSessionOnly_ = false;
};

}  // namespace platform
