// An exact base-10 number: up to 38 significant digits and a power-of-ten exponent.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace assistant {

class Decimal {
public:
    static constexpr int kMaxDigits = 38;
    static constexpr int kMaxExponent = 256;  // bound on the exponent of parsed numbers

    /// Zero.
    Decimal() = default;
    static Decimal fromInteger(std::int64_t value);

    /// Reads a number in JSON's syntax ("-12.5", "3", "1e-4", "2.50E+3"), without passing through
    /// binary floating point. Nothing for any other text, or for a number with more than 38
    /// significant digits or an exponent beyond +/-256.
    static std::optional<Decimal> fromString(std::string_view text);

    /// Plain decimal notation without exponent and without superfluous zeros: "10.25", "-0.2",
    /// "1500", "0".
    std::string toString() const;
    /// The nearest double.
    double toDouble() const;

    bool isZero() const { return coefficient_ == 0; }
    bool isNegative() const { return negative_; }

    /// Exact while the result fits in 38 significant digits; rounded half to even beyond that.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    Decimal operator-() const;

    /// Numeric equality and order: 1.5 equals 1.50.
    friend bool operator==(const Decimal& a, const Decimal& b) = default;
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

private:
    using Coefficient = unsigned __int128;

    Decimal(bool negative, Coefficient coefficient, int exponent);

    // Kept canonical: no trailing zero digits in the coefficient, and zero is positive with
    // exponent 0; so equal values have equal fields.
    bool negative_ = false;
    Coefficient coefficient_ = 0;
    int exponent_ = 0;
};

}  // namespace assistant
