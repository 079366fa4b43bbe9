// A point in time as seconds (with fraction) since 2001-01-01 00:00:00 UTC, the form in which
// stored records carry dates.
#pragma once

#include <QDateTime>

#include <compare>

namespace assistant {

struct Timestamp {
    double secondsSinceReferenceDate = 0;

    static Timestamp now();
    /// Millisecond precision, as QDateTime has.
    static Timestamp fromDateTime(const QDateTime& dateTime);
    QDateTime toDateTime() const;

    /// Seconds from `earlier` to this point (negative when `earlier` is later).
    double secondsSince(Timestamp earlier) const {
        return secondsSinceReferenceDate - earlier.secondsSinceReferenceDate;
    }

    friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

}  // namespace assistant
