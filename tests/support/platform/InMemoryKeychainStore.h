// A keychain that keeps its items in memory only; for tests.
#pragma once

#include "platform/KeychainStore.h"

#include <QHash>
#include <QPair>

namespace platform {

// Lets a test check what was stored: itemCount is the number of distinct (service, account) pairs
// held now, while saveCount counts every savePassword call, overwrites included, and never goes
// down on deletion.
class InMemoryKeychainStore final : public KeychainStore {
public:
    std::optional<QByteArray> readPassword(const QString& service, const QString& account) override;
    void savePassword(const QString& service, const QString& account, const QByteArray& secret) override;
    void deletePassword(const QString& service, const QString& account) override;

    int itemCount() const { return static_cast<int>(items_.size()); }
    int saveCount() const { return saveCount_; }

private:
    QHash<QPair<QString, QString>, QByteArray> items_;
    int saveCount_ = 0;
};

}  // namespace platform
