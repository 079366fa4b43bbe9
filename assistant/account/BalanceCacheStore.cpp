/*
 * Caches a single balance snapshot under one defaults key and returns it only to the scope it was
 * saved for, a SHA-256 hex digest of the lowercased endpoint host and the API key. A snapshot
 * saved for one endpoint and key is therefore not handed back after either changes; saving for a
 * new scope replaces the old one.
 */
#include "assistant/account/BalanceCacheStore.h"

#include "platform/DefaultsStore.h"

#include <QCryptographicHash>
#include <QUrl>

namespace assistant {

namespace {
QString snapshotKey() { return QString::fromLatin1(BalanceCacheStore::kSnapshotKey); }
}  // namespace

void BalanceCacheStore::saveSnapshot(const BalanceSnapshot& snapshot) const {
    if (snapshot.scope.isEmpty()) return;
    if (std::optional<QByteArray> json = snapshot.toJson()) defaults_->setData(snapshotKey(), *json);
}

std::optional<BalanceSnapshot> BalanceCacheStore::loadSnapshot(const QString& scope) const {
    if (scope.isEmpty()) return std::nullopt;
    const std::optional<QByteArray> stored = defaults_->data(snapshotKey());
    if (!stored) return std::nullopt;
    std::optional<BalanceSnapshot> snapshot = BalanceSnapshot::fromJson(*stored);
    if (!snapshot || snapshot->scope != scope) return std::nullopt;
    return snapshot;
}

QString BalanceCacheStore::scope(const QString& baseURL, const QString& apiKey) {
    const QUrl url(baseURL);
    const QString host = url.isValid() ? url.host(QUrl::EncodeUnicode) : QString();
    const QString endpoint = (host.isEmpty() ? baseURL.trimmed() : host).toLower();
    // The NUL byte keeps endpoint and key apart, so endpoint "ab" with key "c" and endpoint "a"
    // with key "bc" hash different inputs.
    const QByteArray input = endpoint.toUtf8() + '\0' + apiKey.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

}  // namespace assistant
