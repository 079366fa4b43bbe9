// Moving a selection of list entries as one block, the way a reorderable list reports a drag.
#pragma once

#include <QList>

#include <algorithm>
#include <set>

namespace assistant {

/// Takes out the entries at `offsets` (keeping their relative order) and puts them back in front
/// of the entry that stood at `destination`, or at the end when `destination` is the length. Both
/// count positions before the move; offsets outside the list are ignored.
template <typename T>
QList<T> movedEntries(const QList<T>& list, const QList<int>& offsets, int destination) {
    const int count = static_cast<int>(list.size());
    std::set<int> moving;
    for (int offset : offsets) {
        if (offset >= 0 && offset < count) moving.insert(offset);
    }
    destination = std::clamp(destination, 0, count);

    QList<T> moved;
    QList<T> rest;
    qsizetype insertAt = 0;
    for (int i = 0; i < count; ++i) {
        if (moving.count(i)) {
            moved.append(list[i]);
        } else {
            rest.append(list[i]);
            if (i < destination) ++insertAt;
        }
    }
    for (qsizetype i = 0; i < moved.size(); ++i) rest.insert(insertAt + i, moved[i]);
    return rest;
}

}  // namespace assistant
