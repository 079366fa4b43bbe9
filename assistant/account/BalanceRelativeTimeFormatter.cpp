#include "assistant/account/BalanceRelativeTimeFormatter.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace assistant::BalanceRelativeTimeFormatter {

namespace {

// max(1, trunc(value)) for a value >= 0 that may be too large (or infinite) for an integer.
std::int64_t wholeUnits(double value) {
    // 2^63 exactly; every double below it converts.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(value < kLimit)) return std::numeric_limits<std::int64_t>::max();
    const auto units = static_cast<std::int64_t>(value);
    return units < 1 ? 1 : units;
}

QString phrase(std::int64_t count, const char* suffix) { return QString::number(count) + QString::fromUtf8(suffix); }

}  // namespace

QString string(Timestamp time, Timestamp reference) {
    const double seconds = reference.secondsSince(time);
    if (std::isnan(seconds) || seconds < 60) return QString::fromUtf8("刚刚");
    if (seconds < 3600) return phrase(wholeUnits(seconds / 60), " 分钟前");
    if (seconds < 86400) return phrase(wholeUnits(seconds / 3600), " 小时前");
    return phrase(wholeUnits(seconds / 86400), " 天前");
}

}  // namespace assistant::BalanceRelativeTimeFormatter
