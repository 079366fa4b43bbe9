// Reading a model-list body: the ids of its "data" array, sorted. A list of a million ids takes a
// while to parse and sort, so it is read on a thread of its own, away from the interface, and stops
// when its caller goes.
#pragma once

#include "assistant/chat/AIService.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <stop_token>

namespace assistant {

/// The ids of the body's "data" array of objects, sorted by their UTF-8 bytes, each once; none when
/// "data" is missing or holds anything but objects. A body that is no JSON is a decoding failure,
/// one nested deeper than json::kMaxNesting is refused unread. A read told to `stop` ends soon
/// after, as a cancellation. Any thread.
ModelListResult decodedModelList(const QByteArray& body, std::stop_token stop = {});

/// Reads `body` on a thread of its own and hands the result to `completion` on `context`'s
/// thread, from its event loop; never when `context` is destroyed first. Destroying `context`
/// stops the read without waiting for it: the reading thread ends on its own soon after, freeing
/// what it had parsed, so neither a new fetch nor a closed window waits for a long list to be let go.
void decodeModelListInBackground(QByteArray body, QObject* context,
                                 std::function<void(const ModelListResult&)> completion);

}  // namespace assistant
