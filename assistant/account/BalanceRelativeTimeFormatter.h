// How old a balance is, as a short Chinese phrase: "刚刚", "5 分钟前", "3 小时前", "2 天前".
#pragma once

#include "assistant/account/Timestamp.h"

#include <QString>

namespace assistant::BalanceRelativeTimeFormatter {

/// The age of `time` at `reference`, in whole minutes, hours or days (truncated, at least 1).
/// "刚刚" under a minute, and also when `time` lies after `reference` or the age is no number.
/// An age in days beyond the range of a 64-bit integer (only a damaged record holds one) shows the
/// largest such integer.
QString string(Timestamp time, Timestamp reference);

}  // namespace assistant::BalanceRelativeTimeFormatter
