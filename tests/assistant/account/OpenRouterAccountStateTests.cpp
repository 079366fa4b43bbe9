/*
 * Tests the value types behind the account view. Connection and account states compare by value.
 * BalanceSnapshot writes and reads a fixed JSON form that keeps the amount as exact decimal text,
 * and it refuses to write a time that is not finite. Timestamp counts seconds from the start of
 * 2001 UTC. Each test builds its values directly, so no test depends on another or on their order.
 */
#include "assistant/account/OpenRouterAccountState.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace assistant {
namespace {

TEST(OpenRouterAccountState, ConnectionAndAccountStatesCompareByValue) {
    using State = OpenRouterConnectionState;
    EXPECT_EQ(State::disconnected("a"), State::disconnected("a"));
    EXPECT_NE(State::disconnected("a"), State::disconnected("b"));
    EXPECT_NE(State::disconnected(""), State::idle());
    EXPECT_NE(State::loading(), State::connected());

    // The fields go in this order: connection, balance, isStale, balanceErrorMessage. Built with
    // idle and nothing else, the state equals initial().
    OpenRouterAccountState built{State::idle(), std::nullopt, false, std::nullopt};
    EXPECT_EQ(OpenRouterAccountState::initial(), built);
    built.isStale = true;
    EXPECT_NE(OpenRouterAccountState::initial(), built);
    built.isStale = false;
    built.balanceErrorMessage = QString();
    EXPECT_NE(OpenRouterAccountState::initial(), built) << "an empty message is not an absent one";
}

// Builds a snapshot from decimal text. The text must parse, because the optional from fromString
// is dereferenced without a check.
BalanceSnapshot snapshot(const char* amount, double updatedAt, const char* scope) {
    return {*Decimal::fromString(amount), Timestamp{updatedAt}, scope};
}

TEST(OpenRouterAccountState, BalanceSnapshotJsonIsExact) {
    const BalanceSnapshot original = snapshot("10.25", 786'000'000.125, "ab12");
    // The keys come out in a fixed order, and the amount and time are written as bare JSON
    // numbers.
    EXPECT_EQ(original.toJson(), R"({"availableAmount":10.25,"updatedAt":786000000.125,"scope":"ab12"})");
    // Reading back the written bytes gives an equal snapshot, so fromJson inverts toJson for this
    // value.
    EXPECT_EQ(BalanceSnapshot::fromJson(original.toJson().value()), original);

    // Digits that a double cannot hold survive the round trip.
    const QByteArray precise = snapshot("12345678901234567890.123456789", 0, "s").toJson().value();
    // This amount has 29 significant digits, well past what a double holds. It survives only if it
    // is written from the decimal itself and not through a double.
    EXPECT_TRUE(precise.contains("12345678901234567890.123456789")) << precise.constData();
    EXPECT_EQ(BalanceSnapshot::fromJson(precise), snapshot("12345678901234567890.123456789", 0, "s"));

    // Key order does not matter, extra keys are ignored, exponents and integers are numbers too.
    auto read = BalanceSnapshot::fromJson(R"({"scope":"s","extra":[1],"updatedAt":5,"availableAmount":1.50e1})");
    ASSERT_TRUE(read);
    // The exponent form 1.50e1 reads as 15, and the integer 5 for updatedAt reads as 5.0 seconds.
    EXPECT_EQ(read->availableAmount, *Decimal::fromString("15"));
    EXPECT_EQ(read->updatedAt.secondsSinceReferenceDate, 5.0);
    EXPECT_EQ(read->scope, "s");
}

TEST(OpenRouterAccountState, BalanceSnapshotRejectsIncompleteOrMistypedJson) {
    // Each entry breaks one rule: a string time, a string amount, a numeric scope, each key
    // missing in turn, a JSON array instead of an object, truncated JSON, an amount that overflows
    // to infinity, and empty input.
    const char* invalid[] = {
        R"({"availableAmount":1,"updatedAt":"2024-01-01","scope":"s"})",
        R"({"availableAmount":"1","updatedAt":1,"scope":"s"})",
        R"({"availableAmount":1,"updatedAt":1,"scope":3})",
        R"({"updatedAt":1,"scope":"s"})",
        R"({"availableAmount":1,"scope":"s"})",
        R"({"availableAmount":1,"updatedAt":1})",
        R"([1,2,3])",
        R"({"availableAmount":1,"updatedAt":1,"scope":"s")",
        R"({"availableAmount":1e999,"updatedAt":1,"scope":"s"})",
        "",
    };
    for (const char* json : invalid) EXPECT_FALSE(BalanceSnapshot::fromJson(json)) << json;
}

TEST(OpenRouterAccountState, BalanceSnapshotWithATimeThatIsNoNumberIsNotWritten) {
    // NaN and both infinities have no JSON number form, so toJson yields no value. A huge but
    // finite time such as -1e300 is still written.
    for (double time : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_FALSE(snapshot("1", time, "s").toJson()) << time;
    }
    EXPECT_TRUE(snapshot("1", -1e300, "s").toJson());
}

TEST(OpenRouterAccountState, BalanceSnapshotsCompareAmountsNumerically) {
    // Equal amounts compare equal despite trailing zeros, while the time and the scope must match
    // exactly.
    EXPECT_EQ(snapshot("1.5", 1, "s"), snapshot("1.50", 1, "s"));
    EXPECT_NE(snapshot("1.5", 1, "s"), snapshot("1.5", 1.000001, "s"));
    EXPECT_NE(snapshot("1.5", 1, "s"), snapshot("1.5", 1, "t"));
}

TEST(Timestamp, CountsFromTheStartOf2001Utc) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(Timestamp::fromDateTime(reference).secondsSinceReferenceDate, 0.0);
    // 1500 ms after the reference gives 1.5, so fractions of a second are kept.
    EXPECT_EQ(Timestamp::fromDateTime(reference.addMSecs(1500)).secondsSinceReferenceDate, 1.5);
    // Negative counts reach back before 2001: minus 86400 seconds is midnight on 2000-12-31 UTC.
    EXPECT_EQ(Timestamp{-86400}.toDateTime(), QDateTime(QDate(2000, 12, 31), QTime(0, 0), Qt::UTC));
}

}  // namespace
}  // namespace assistant
