/*
 * Tests Decimal, a base-ten number read from JSON number text, and JsonNumberTexts, which keeps
 * the literal text of numbers found at chosen JSON Pointers. Decimal must accept only strict JSON
 * number syntax and refuse more than 38 significant digits or an exponent out of range. It must
 * also print normalized text, add and subtract exactly in base ten, and compare by value.
 * JsonNumberTexts must let a later duplicate key win and forget a number that is replaced by
 * something else. It must also stay linear on very deep or wide documents.
 */
#include "assistant/account/Decimal.h"
#include "assistant/account/JsonNumberTexts.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

// On refused text this records a failure and returns a default Decimal, which compares equal to
// zero, so the test can go on.
Decimal d(const char* text) {
    std::optional<Decimal> value = Decimal::fromString(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Decimal());
}

TEST(Decimal, ReadsJsonNumbersExactly) {
    struct Case {
        const char* text;
        const char* plain;
    };
    // Leading and trailing zeros are dropped, exponents are written out and -0 prints as 0; the
    // long 0.1 row keeps every digit, so no double sits in between.
    const Case cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"0.000", "0"},
        {"10.25", "10.25"},
        {"10.250", "10.25"},
        {"-3", "-3"},
        {"1e3", "1000"},
        {"1.5E+2", "150"},
        {"25e-3", "0.025"},
        {"-0.0001", "-0.0001"},
        {"007", "7"},
        {"100", "100"},
        {"0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(d(c.text).toString(), c.plain) << c.text;
}

TEST(Decimal, RefusesWhatIsNoNumberOrOutOfRange) {
    // Refused: a leading plus, blanks on either side, hex, a point or exponent without digits, and
    // a 39-digit integer, one past the 38-digit limit; 1e257 and 1e-257 are out of range.
    for (const char* text : {"", "-", "1.", ".5", "1e", "1e+", "abc", "1 ", " 1", "+1", "1.2.3", "0x10",
                             "123456789012345678901234567890123456789", "1e257", "1e-257", "1e99999999999"}) {
        EXPECT_FALSE(Decimal::fromString(text)) << text;
    }
    // Zero with a huge exponent is still zero, not out of range.
    EXPECT_EQ(Decimal::fromString("0e99999999999"), Decimal());
}

TEST(Decimal, ArithmeticIsBaseTen) {
    // Exact in base ten, where doubles give 0.3 - 0.1 != 0.2.
    EXPECT_EQ(d("0.3") - d("0.1"), d("0.2"));
    EXPECT_EQ((d("0.3") - d("0.1")).toString(), "0.2");
    EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
    EXPECT_EQ((d("10") - d("12.75")).toString(), "-2.75");
    EXPECT_EQ((d("-1.5") + d("1.5")).toString(), "0");
    // The sum needs 31 significant digits, within the 38 allowed, so nothing is rounded.
    EXPECT_EQ((d("1e20") + d("1e-10")).toString(), "100000000000000000000.0000000001");
    // Past 38 digits the smaller part is rounded, half to even.
    EXPECT_EQ(d("1e40") + d("1.5"), d("1e40"));
    // Thirty-eight nines plus one carries to 1e38; the trailing zeros need no extra significant
    // digits, so the sum stays exact.
    EXPECT_EQ((d("99999999999999999999999999999999999999") + d("1")).toString(),
              "100000000000000000000000000000000000000");
    EXPECT_EQ(Decimal::fromInteger(-42).toString(), "-42");
    // INT64_MIN has no positive int64 counterpart, so its magnitude must be handled without
    // negating it in 64 bits.
    EXPECT_EQ(Decimal::fromInteger(INT64_MIN).toString(), "-9223372036854775808");
}

TEST(Decimal, ComparesNumerically) {
    EXPECT_EQ(d("1.5"), d("1.50"));
    EXPECT_LT(d("-2"), d("-1.5"));
    EXPECT_LT(d("-0.001"), d("0"));
    EXPECT_LT(d("0"), d("0.001"));
    EXPECT_LT(d("9.99"), d("10"));
    EXPECT_GT(d("1e3"), d("999.999"));
    EXPECT_LT(d("1.25"), d("1.3"));
    EXPECT_EQ(d("2.5").toDouble(), 2.5);
    EXPECT_EQ(d("0.1").toDouble(), 0.1);
}

TEST(JsonNumberTexts, KeepsEachNumbersOwnText) {
    // In a pointer, "~1" stands for "/" as JSON Pointer escaping requires, so "/list/1/b~1c"
    // reaches the key "b/c".
    auto texts = JsonNumberTexts::parse(
        R"({"a": 0.30, "list": [1, {"b/c": 2.50e0}], "data": {"total_credits": 12.3400, "n": -7},
            "dup": 1.1, "dup": 2.2, "gone": 3, "gone": "now a string"})",
        {"/a", "/list/0", "/list/1/b~1c", "/data/total_credits", "/data/n", "/dup", "/gone", "/missing"});
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->textAt("/a"), "0.30");
    EXPECT_EQ(texts->textAt("/list/0"), "1");
    // The text comes back verbatim, exponent and trailing zeros included.
    EXPECT_EQ(texts->textAt("/list/1/b~1c"), "2.50e0");
    EXPECT_EQ(texts->decimalAt("/data/total_credits"), d("12.34"));
    EXPECT_EQ(texts->textAt("/data/n"), "-7");
    // With duplicate keys the last value wins.
    EXPECT_EQ(texts->textAt("/dup"), "2.2");
    // A number later replaced by a string under the same key is gone.
    EXPECT_FALSE(texts->textAt("/gone"));
    EXPECT_FALSE(texts->textAt("/missing"));
    // Only pointers passed to parse are recorded, even when a number stands at another pointer.
    EXPECT_FALSE(texts->textAt("/data/m")) << "a pointer not asked for";
    // A truncated document makes the whole parse fail.
    EXPECT_FALSE(JsonNumberTexts::parse("{\"a\": 1", {"/a"}));
}

// Arrays nested deep, or keys long, around many numbers: only the way to the pointers asked for is
// spelled out, so a document of a mebibyte costs about as much again, not its square.
TEST(JsonNumberTexts, StaysLinearInDeepOrWideDocuments) {
    // 200000 nested arrays around 100000 numbers, then a 300000-character key over another 100000
    // numbers, so a quadratic walk would take far too long.
    const std::size_t depth = 200'000;
    std::string deep = R"({"data": {"total_credits": 1.5, "deep": )";
    deep += std::string(depth, '[') + "1";
    for (int i = 0; i < 100'000; ++i) deep += ",2";
    deep += std::string(depth, ']') + "}, \"" + std::string(300'000, 'k') + "\": [";
    for (int i = 0; i < 100'000; ++i) deep += "3,";
    deep += "4]}";
    auto texts = JsonNumberTexts::parse(deep, {"/data/total_credits", "/data/deep/0"});
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->textAt("/data/total_credits"), "1.5");
    // /data/deep/0 is the next nested array, not a number, so it has no text.
    EXPECT_FALSE(texts->textAt("/data/deep/0")) << "an array stands there";

    // Containers on the way to a pointer still hide an earlier number, as duplicate keys do.
    texts = JsonNumberTexts::parse(R"({"data": {"a": 1}, "data": {"total_usage": 2}, "x": 3, "x": [3]})",
                                   {"/data/a", "/data/total_usage", "/x"});
    ASSERT_TRUE(texts);
    // The second "data" object replaces the first, so /data/a, found only in the first, is
    // forgotten.
    EXPECT_FALSE(texts->textAt("/data/a"));
    EXPECT_EQ(texts->textAt("/data/total_usage"), "2");
    // The later array under "x" hides the earlier number 3.
    EXPECT_FALSE(texts->textAt("/x"));
}

}  // namespace
}  // namespace assistant
