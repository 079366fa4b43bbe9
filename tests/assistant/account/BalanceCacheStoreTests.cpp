/*
 * Tests BalanceCacheStore, which keeps one balance snapshot under a single defaults key. The store
 * hands a snapshot back only for the scope it was saved with and writes it as exact JSON bytes. It
 * skips snapshots that have no scope or no finite time, and it reads damaged values as nothing
 * while leaving them in place. The scope tests check that BalanceCacheStore::scope hashes only the
 * host, lowercased, together with the key, and always yields 64 lowercase hex digits. Each fixture
 * builds a fresh in-memory defaults store, so no test sees another's writes.
 */
#include "assistant/account/BalanceCacheStore.h"

#include "tests/support/platform/InMemoryDefaultsStore.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace assistant {
namespace {

// The one defaults key the store uses; tests read and plant raw values there directly, bypassing
// the store.
const QString kKey = BalanceCacheStore::kSnapshotKey;

// Dereferences the parsed amount unchecked, so amount must be valid decimal text; the default time
// has a .5 fraction, so an equality after loading also covers fractional seconds.
BalanceSnapshot snapshot(const char* amount, const QString& scope, double updatedAt = 750'000'000.5) {
    return {*Decimal::fromString(amount), Timestamp{updatedAt}, scope};
}

class BalanceCacheStoreTest : public ::testing::Test {
protected:
    platform::InMemoryDefaultsStore defaults;
    // Declared after defaults because members are built in declaration order and the store needs
    // the defaults object to exist.
    BalanceCacheStore store{defaults};
    // Both scopes share a base URL and differ only in the key, so they must still yield different
    // scopes.
    const QString scopeA = BalanceCacheStore::scope("https://openrouter.ai/api/v1", "sk-a");
    const QString scopeB = BalanceCacheStore::scope("https://openrouter.ai/api/v1", "sk-b");
};

TEST_F(BalanceCacheStoreTest, HandsOutOnlyTheSnapshotOfTheAskedScope) {
    store.saveSnapshot(snapshot("17.5", scopeA));
    EXPECT_EQ(store.loadSnapshot(scopeA), snapshot("17.5", scopeA));
    // Any other scope, including the empty one, finds nothing even though a snapshot is stored.
    EXPECT_FALSE(store.loadSnapshot(scopeB));
    EXPECT_FALSE(store.loadSnapshot(""));

    // One slot: the newer scope replaces the older.
    store.saveSnapshot(snapshot("3", scopeB));
    EXPECT_FALSE(store.loadSnapshot(scopeA));
    EXPECT_EQ(store.loadSnapshot(scopeB), snapshot("3", scopeB));
}

TEST_F(BalanceCacheStoreTest, StoresTheExactJsonAsBytes) {
    store.saveSnapshot(snapshot("0.2", scopeA, 1.25));
    // The stored value must equal these bytes exactly, with this key order and no whitespace, so
    // any change to the JSON formatting fails here.
    EXPECT_EQ(defaults.data(kKey),
              QByteArray(R"({"availableAmount":0.2,"updatedAt":1.25,"scope":")") + scopeA.toLatin1() + "\"}");
}

TEST_F(BalanceCacheStoreTest, SnapshotsWithoutScopeOrFiniteTimeAreNotSaved) {
    store.saveSnapshot(snapshot("1", scopeA));
    // Counted after one good save, so each rejected save below must add no write at all.
    const int writes = defaults.writeCount();
    store.saveSnapshot(snapshot("2", ""));
    // A NaN time and an infinite time are both refused, like an empty scope, and the first
    // snapshot still loads unchanged.
    store.saveSnapshot(snapshot("2", scopeA, std::nan("")));
    store.saveSnapshot(snapshot("2", scopeA, HUGE_VAL));
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_EQ(store.loadSnapshot(scopeA), snapshot("1", scopeA));
}

TEST_F(BalanceCacheStoreTest, DamagedValuesReadAsNothingAndStayInPlace) {
    // Each value is damaged one way: not JSON, missing updatedAt, updatedAt out of range, amount
    // as a string, a text value instead of bytes, and a plain number.
    const platform::DefaultsValue damaged[] = {
        QByteArray("not json"),
        QByteArray(R"({"availableAmount":1,"scope":")") + scopeA.toLatin1() + "\"}",
        QByteArray(R"({"availableAmount":1,"updatedAt":1e999,"scope":")") + scopeA.toLatin1() + "\"}",
        QByteArray(R"({"availableAmount":"1","updatedAt":1,"scope":")") + scopeA.toLatin1() + "\"}",
        QString("a text, not bytes"),
        2.5,
    };
    for (const platform::DefaultsValue& value : damaged) {
        defaults.setValue(kKey, value);
        EXPECT_FALSE(store.loadSnapshot(scopeA));
        // Loading must neither delete nor rewrite the damaged value.
        EXPECT_EQ(defaults.value(kKey), value);
    }
}

// The digests come from an outside tool, so the scope hash is not checked against its own output.
TEST(BalanceCacheScope, MatchesAnIndependentSha256) {
    // Expected digests from `printf 'host\0key' | sha256sum`.
    struct Case {
        QString baseURL;
        QString apiKey;
        const char* digest;
    };
    // The first two rows share a digest: scheme, port, path and query are dropped and the host is
    // lowercased.
    const Case cases[] = {
        {"https://openrouter.ai/api/v1", "sk-or-v1-abc",
         "89cc4a989ef5b74a2fd45d85ac6d971b81914cea2ac9f60bfed008a26ac26d88"},
        {"HTTP://OpenRouter.AI:8443/other?q=1", "sk-or-v1-abc",
         "89cc4a989ef5b74a2fd45d85ac6d971b81914cea2ac9f60bfed008a26ac26d88"},
        {"", "", "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
        // No scheme, so no host: the trimmed, lowercased text.
        {"openrouter.ai/api/v1", "k", "ef38d5988f0565f684d93ed1550b168e282882f03f302d402dd7f63e199b84b9"},
        {"  OpenRouter.AI/API/v1 \n", "K", "afd5a1a098750c679e193b024a5e3730ae3de622225e2d044d3406c788d1c09f"},
        // Blanks around a URL: parsed untrimmed, it has no host either.
        {" https://openrouter.ai/api/v1 ", "k", "ce15e3cd3f49532ba803b09769860e06add145bcee741b66d63f2dbc29327789"},
        {"https://api.example.com/v1", "密钥", "79e4683c00d45bea5a060743efb806fca7397a7e98b6fccd87754afe3c026159"},
    };
    for (const Case& c : cases) {
        // Streams the base URL into a failure message, so a failing row can be identified.
        EXPECT_EQ(BalanceCacheStore::scope(c.baseURL, c.apiKey), c.digest) << c.baseURL.toStdString();
    }
}

TEST(BalanceCacheScope, OnlyHostAndKeyCount) {
    const QString base = BalanceCacheStore::scope("https://openrouter.ai/api/v1", "sk");
    EXPECT_EQ(BalanceCacheStore::scope("http://OPENROUTER.ai:80/elsewhere", "sk"), base);
    // A trailing blank in the key changes the scope, so the key is hashed untrimmed.
    EXPECT_NE(BalanceCacheStore::scope("https://openrouter.ai/api/v1", "sk "), base);
    EXPECT_NE(BalanceCacheStore::scope("https://api.openrouter.ai/api/v1", "sk"), base);
    // Key case matters, while a path difference alone does not.
    EXPECT_NE(BalanceCacheStore::scope("https://openrouter.ai", "SK"), base);
    // Even empty or whitespace-only input must give exactly 64 lowercase hex digits.
    const QRegularExpression hex64("^[0-9a-f]{64}$");
    for (const QString& scope : {base, BalanceCacheStore::scope("", ""), BalanceCacheStore::scope("\n", "\t")}) {
        EXPECT_TRUE(hex64.match(scope).hasMatch()) << scope.toStdString();
    }
}

}  // namespace
}  // namespace assistant
