/*
 * Implements Decimal as a sign flag, a 128-bit unsigned coefficient and a power-of-ten exponent.
 * Every value passes through the private constructor, which rounds the coefficient below 10^38 and
 * strips trailing zeros, so equal numbers get identical fields and the defaulted == compares
 * fields. fromString turns JSON-style text into a digit string and an exponent before building the
 * coefficient. Addition lines up exponents before adding coefficients, and comparison works on
 * digit strings; neither goes through floating point.
 */
#include "assistant/account/Decimal.h"

#include <algorithm>
#include <cstdlib>

namespace assistant {

namespace {

using Coefficient = unsigned __int128;

constexpr Coefficient pow10(int n) {
    Coefficient result = 1;
    for (int i = 0; i < n; ++i) result *= 10;
    return result;
}

// 10^38 fits in unsigned __int128, whose maximum is about 3.4e38, so the sum of two coefficients
// below this limit cannot wrap.
constexpr Coefficient kLimit = pow10(Decimal::kMaxDigits);  // coefficients stay below this

// Builds the digits least significant first and reverses them at the end; zero needs its own case
// because the loop would produce nothing.
std::string digitsOf(Coefficient value) {
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// value / 10^places, rounded half to even.
Coefficient roundDividing(Coefficient value, int places) {
    // Ties go to the even quotient: 25 by one place gives 2, 35 gives 4 and 26 gives 3.
    if (places <= 0) return value;
    if (places > Decimal::kMaxDigits + 1) return 0;  // value < 10^38 <= half of 10^places
    const Coefficient divisor = pow10(places);
    Coefficient quotient = value / divisor;
    const Coefficient remainder = value % divisor;
    const Coefficient half = divisor / 2;
    if (remainder > half || (remainder == half && quotient % 2 == 1)) ++quotient;
    return quotient;
}

}  // namespace

Decimal::Decimal(bool negative, Coefficient coefficient, int exponent) {
    // Round to 38 digits if needed, then strip trailing zeros.
    while (coefficient >= kLimit) {
        // Only a sum can reach 10^38 here. Each pass drops one digit with rounding and raises the
        // exponent, and the loop repeats if rounding carries back up to the limit.
        coefficient = roundDividing(coefficient, 1);
        ++exponent;
    }
    // Returns before any field is set, so zero keeps the defaults: positive, with exponent 0.
    if (coefficient == 0) return;
    while (coefficient % 10 == 0) {
        coefficient /= 10;
        ++exponent;
    }
    negative_ = negative;
    coefficient_ = coefficient;
    exponent_ = exponent;
}

Decimal Decimal::fromInteger(std::int64_t value) {
    const bool negative = value < 0;
    const Coefficient magnitude =
        negative ? static_cast<Coefficient>(-(value + 1)) + 1 : static_cast<Coefficient>(value);
    return Decimal(negative, magnitude, 0);
}

std::optional<Decimal> Decimal::fromString(std::string_view text) {
    std::size_t i = 0;
    const auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };

    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::string digits;  // every significant-or-not digit of integer and fraction parts
    long long exponent = 0;
    // A digit must come first, so "+1", ".5" and "" are rejected.
    if (!isDigit(i)) return std::nullopt;
    while (isDigit(i)) digits.push_back(text[i++]);
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!isDigit(i)) return std::nullopt;
        while (isDigit(i)) {
            digits.push_back(text[i++]);
            --exponent;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        // A missing sign counts as positive.
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (!isDigit(i)) return std::nullopt;
        long long written = 0;
        while (isDigit(i)) {
            // Saturate: anything this large is out of range unless the digits are all zero.
            written = std::min<long long>(written * 10 + (text[i++] - '0'), 1'000'000'000LL);
        }
        exponent += negativeExponent ? -written : written;
    }
    // Any text left over, such as spaces or a second dot, rejects the whole string.
    if (i != text.size()) return std::nullopt;

    const std::size_t first = digits.find_first_not_of('0');
    // Zero digits in any form ("0", "-0.00", "0e999") give positive zero, whatever the sign or
    // exponent.
    if (first == std::string::npos) return Decimal();
    std::size_t last = digits.find_last_not_of('0');
    // Trailing zeros move into the exponent. For "12.50" the digits are "1250" with exponent -2;
    // one trailing zero gives exponent -1 and coefficient 125.
    exponent += static_cast<long long>(digits.size() - 1 - last);
    const std::string significant = digits.substr(first, last - first + 1);
    // The digit limit and exponent range are checked only after zeros are stripped, so padded
    // inputs such as "1.000…0" still parse.
    if (significant.size() > static_cast<std::size_t>(kMaxDigits)) return std::nullopt;
    if (exponent < -kMaxExponent || exponent > kMaxExponent) return std::nullopt;

    Coefficient coefficient = 0;
    for (char digit : significant) coefficient = coefficient * 10 + static_cast<Coefficient>(digit - '0');
    return Decimal(negative, coefficient, static_cast<int>(exponent));
}

std::string Decimal::toString() const {
    std::string digits = digitsOf(coefficient_);
    std::string result = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        result += digits;
        // With exponent 2 and coefficient 15, this appends two zeros and gives "1500".
        if (coefficient_ != 0) result.append(static_cast<std::size_t>(exponent_), '0');
        return result;
    }
    const std::size_t fractionLength = static_cast<std::size_t>(-exponent_);
    // Coefficient 2 with exponent -1 needs a leading "0.", giving "0.2". Coefficient 1025 with
    // exponent -2 splits into "10" and "25".
    if (digits.size() <= fractionLength) {
        result += "0.";
        result.append(fractionLength - digits.size(), '0');
        result += digits;
    } else {
        result += digits.substr(0, digits.size() - fractionLength);
        result += '.';
        result += digits.substr(digits.size() - fractionLength);
    }
    return result;
}

double Decimal::toDouble() const {
    // The exact digits go to strtod as scientific text, so the conversion to double is done once,
    // by the library.
    const std::string scientific = (negative_ ? "-" : "") + digitsOf(coefficient_) + "e" + std::to_string(exponent_);
    return std::strtod(scientific.c_str(), nullptr);
}

Decimal Decimal::operator-() const {
    Decimal result = *this;
    // Zero is never flipped, so it stays positive.
    if (!isZero()) result.negative_ = !negative_;
    return result;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    if (a.isZero()) return b;
    if (b.isZero()) return a;
    // Bring both to one exponent: first scale the operand with the larger exponent up as far as
    // its coefficient allows, then round the other one to the exponent reached.
    const Decimal& high = a.exponent_ >= b.exponent_ ? a : b;
    const Decimal& low = a.exponent_ >= b.exponent_ ? b : a;
    Coefficient highCoefficient = high.coefficient_;
    int exponent = high.exponent_;
    // The high coefficient scales only while times ten stays below 10^38. For 1 + 0.5 it becomes
    // 10 with exponent -1, and the low side needs no rounding, giving 15e-1 = 1.5.
    while (exponent > low.exponent_ && highCoefficient < kLimit / 10) {
        highCoefficient *= 10;
        --exponent;
    }
    // When the high side cannot scale far enough, the low side loses digits by rounding. A gap of
    // more than 39 places makes it 0.
    const Coefficient lowCoefficient = roundDividing(low.coefficient_, exponent - low.exponent_);

    if (high.negative_ == low.negative_) {
        return Decimal(high.negative_, highCoefficient + lowCoefficient, exponent);
    }
    // With opposite signs the result takes the sign of the larger magnitude. Equal magnitudes give
    // zero, which the constructor makes positive.
    if (highCoefficient >= lowCoefficient) {
        return Decimal(high.negative_, highCoefficient - lowCoefficient, exponent);
    }
    return Decimal(low.negative_, lowCoefficient - highCoefficient, exponent);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.negative_ != b.negative_) {
        return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (a.isZero() || b.isZero()) {
        // Zero is never negative, so the signs above were both positive.
        return a.coefficient_ == 0 && b.coefficient_ == 0 ? std::strong_ordering::equal
               : a.isZero()                               ? std::strong_ordering::less
                                                          : std::strong_ordering::greater;
    }
    // Compare magnitudes: first by the position of the leading digit, then digit by digit.
    const std::string da = digitsOf(a.coefficient_);
    // leadA and leadB mark the position of the leading digit. For 1.5 (15, -1) and 9 (9, 0) both
    // are 1, so the digits are padded to "15" and "90", and 1.5 is less.
    const std::string db = digitsOf(b.coefficient_);
    const long long leadA = static_cast<long long>(da.size()) + a.exponent_;
    const long long leadB = static_cast<long long>(db.size()) + b.exponent_;
    std::strong_ordering magnitude = leadA <=> leadB;
    if (magnitude == std::strong_ordering::equal) {
        const std::size_t width = std::max(da.size(), db.size());
        magnitude = (da + std::string(width - da.size(), '0')) <=> (db + std::string(width - db.size(), '0'));
    }
    // Both values are negative here, so the order of their magnitudes is reversed.
    if (!a.negative_) return magnitude;
    if (magnitude == std::strong_ordering::less) return std::strong_ordering::greater;
    if (magnitude == std::strong_ordering::greater) return std::strong_ordering::less;
    return std::strong_ordering::equal;
}

}  // namespace assistant
