// The last good OpenRouter balance, kept across launches in one slot of the defaults store, so that
// a later failed refresh can still show it, marked as old.
//
// A snapshot belongs to a scope: the SHA-256 of the base URL's host and the API key, so the key is
// never stored. Only a snapshot of the asked scope is ever handed out.
#pragma once

#include "assistant/account/OpenRouterAccountState.h"

#include <QString>

#include <optional>

namespace platform {
class DefaultsStore;
}  // namespace platform

namespace assistant {

class BalanceCacheStore {
public:
    /// The defaults key of the one slot; its value is the snapshot's JSON as raw bytes.
    static constexpr char kSnapshotKey[] = "openRouterBalanceSnapshot";

    /// Over `defaults`, which must outlive the store.
    explicit BalanceCacheStore(platform::DefaultsStore& defaults) : defaults_(&defaults) {}

    /// Replaces whatever the slot holds, whatever its scope. Does nothing for a snapshot without a
    /// scope or one that cannot be written as JSON.
    void saveSnapshot(const BalanceSnapshot& snapshot) const;
    /// The stored snapshot when its scope is exactly `scope` (never for an empty scope). A stored
    /// value that does not read as a snapshot counts as none and is left in place.
    std::optional<BalanceSnapshot> loadSnapshot(const QString& scope) const;

    /// 64 lowercase hex digits: SHA-256 of the lowercased host of `baseURL` (or, when it has none,
    /// of the whole trimmed text), a NUL and `apiKey`. Path, port and scheme do not count.
    static QString scope(const QString& baseURL, const QString& apiKey);

private:
    platform::DefaultsStore* defaults_;
};

}  // namespace assistant
