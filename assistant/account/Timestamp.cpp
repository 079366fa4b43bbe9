/*
 * Converts between QDateTime and seconds since the 2001 reference date by shifting Unix
 * milliseconds by a fixed offset.
 */
#include "assistant/account/Timestamp.h"

#include <cmath>

namespace assistant {

namespace {
// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMSecsSinceEpoch = 978'307'200'000LL;
}  // namespace

Timestamp Timestamp::now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime) {
    return {static_cast<double>(dateTime.toMSecsSinceEpoch() - kReferenceDateMSecsSinceEpoch) / 1000.0};
}

QDateTime Timestamp::toDateTime() const {
    // Rounds to the nearest millisecond, so 1.0004 seconds becomes 1000 ms, and any fraction below
    // a millisecond is lost.
    const auto msecs = static_cast<qint64>(std::llround(secondsSinceReferenceDate * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs + kReferenceDateMSecsSinceEpoch, Qt::UTC);
}

}  // namespace assistant
