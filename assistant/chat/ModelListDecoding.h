// Reading a model-list body: the ids of its "data" array, sorted. A list of a million ids takes a
// while to parse and sort, so it is read on a thread of its own, away from the interface.
#pragma once

#include "assistant/chat/AIService.h"

#include <QByteArray>
#include <QObject>

#include <functional>

namespace assistant {

/// The ids of the body's "data" array of objects, sorted by their UTF-8 bytes; none when "data" is
/// missing or holds anything but objects. A body that is no JSON is a decoding failure, one nested
/// deeper than json::kMaxNesting is refused unread. Any thread.
ModelListResult decodedModelList(const QByteArray& body);

/// Reads `body` on a thread of its own and hands the result to `completion` on `context`'s
/// thread, from its event loop; never when `context` is destroyed first.
void decodeModelListInBackground(QByteArray body, QObject* context,
                                 std::function<void(const ModelListResult&)> completion);

}  // namespace assistant
