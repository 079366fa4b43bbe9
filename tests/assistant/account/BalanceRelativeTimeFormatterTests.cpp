/*
 * Tests BalanceRelativeTimeFormatter::string, which picks a phrase from the age, meaning now minus
 * the balance time. Ages under 60 seconds get the same phrase as zero, and so do negative ages and
 * NaN. Longer ages become whole minutes, hours or days, rounded down, and the day count is capped
 * at the largest 64-bit integer.
 */
#include "assistant/account/BalanceRelativeTimeFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace assistant {
namespace {

TEST(BalanceRelativeTimeFormatter, PhrasesByAge) {
    const double huge = std::numeric_limits<double>::max();
    // Counts round down: 119.9 seconds is 1 minute, 86399 is 23 hours, and 1e9 / 86400 = 11574.07
    // gives 11574 days.
    const std::pair<double, const char*> cases[] = {
        {0, "刚刚"},
        {59.9, "刚刚"},
        {-1, "刚刚"},
        {-1e300, "刚刚"},
        {-HUGE_VAL, "刚刚"},
        {std::nan(""), "刚刚"},
        {60, "1 分钟前"},
        {119.9, "1 分钟前"},
        {3599, "59 分钟前"},
        {3600, "1 小时前"},
        {86399, "23 小时前"},
        {86400, "1 天前"},
        {2 * 86400, "2 天前"},
        {1e9, "11574 天前"},
        // Beyond a 64-bit day count: the largest one.
        {1e300, "9223372036854775807 天前"},
        {huge, "9223372036854775807 天前"},
        {HUGE_VAL, "9223372036854775807 天前"},
    };
    // Now is built as balanceTime + age, so each row's first value is exactly the age the
    // formatter sees.
    const Timestamp balanceTime{1000};
    for (const auto& [age, phrase] : cases) {
        EXPECT_EQ(BalanceRelativeTimeFormatter::string(balanceTime, Timestamp{1000 + age}), QString::fromUtf8(phrase))
            << age;
    }
}

TEST(BalanceRelativeTimeFormatter, DamagedTimesOnEitherSide) {
    const double huge = std::numeric_limits<double>::max();
    // A balance time far in the future, far in the past, or no number at all.
    EXPECT_EQ(BalanceRelativeTimeFormatter::string(Timestamp{huge}, Timestamp{0}), "刚刚");
    // now minus balance is huge - (-huge), which overflows to infinity and so hits the day cap.
    EXPECT_EQ(BalanceRelativeTimeFormatter::string(Timestamp{-huge}, Timestamp{huge}), "9223372036854775807 天前");
    // Infinity minus infinity is NaN, which reads like zero.
    EXPECT_EQ(BalanceRelativeTimeFormatter::string(Timestamp{HUGE_VAL}, Timestamp{HUGE_VAL}), "刚刚");
    EXPECT_EQ(BalanceRelativeTimeFormatter::string(Timestamp{std::nan("")}, Timestamp{0}), "刚刚");
}

}  // namespace
}  // namespace assistant
