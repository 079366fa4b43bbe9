#include "assistant/chat/ModelListDecoding.h"

#include "assistant/network/JsonNesting.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace assistant {

namespace {

using Json = nlohmann::json;

/// The ids of the body's "data" array, sorted by their bytes: none when "data" is missing or holds
/// anything but objects.
QStringList sortedModelIds(const Json& json) {
    if (!json.is_object()) return {};
    auto data = json.find("data");
    if (data == json.end() || !data->is_array()) return {};
    for (const Json& element : *data) {
        if (!element.is_object()) return {};
    }
    std::vector<const std::string*> ids;
    ids.reserve(data->size());
    for (const Json& element : *data) {
        auto id = element.find("id");
        if (id != element.end() && id->is_string()) ids.push_back(&id->get_ref<const std::string&>());
    }
    // The parser checked the texts to be UTF-8: their bytes sort as the texts do.
    std::sort(ids.begin(), ids.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    QStringList sorted;
    sorted.reserve(static_cast<qsizetype>(ids.size()));
    for (const std::string* id : ids) sorted.append(QString::fromStdString(*id));
    return sorted;
}

}  // namespace

ModelListResult decodedModelList(const QByteArray& body) {
    if (json::nestsDeeperThan(body)) return RequestFailure(AIError::modelListTooDeep());
    try {
        return sortedModelIds(Json::parse(body.constBegin(), body.constEnd()));
    } catch (const Json::exception& error) {
        return RequestFailure::decoding(QString::fromUtf8(error.what()));
    }
}

void decodeModelListInBackground(QByteArray body, QObject* context,
                                 std::function<void(const ModelListResult&)> completion) {
    // What the thread hands over by: the receiver it posts the result to, while that still lives,
    // and the completion, which is only ever touched (and let go of) on the caller's thread.
    struct Handover {
        std::mutex mutex;
        QObject* receiver = nullptr;  // guarded by `mutex`
        std::function<void(const ModelListResult&)> completion;
    };
    auto handover = std::make_shared<Handover>();
    auto* receiver = new QObject(context);
    handover->receiver = receiver;
    handover->completion = std::move(completion);
    QObject::connect(receiver, &QObject::destroyed, [handover] {
        {
            std::lock_guard lock(handover->mutex);
            handover->receiver = nullptr;
        }
        handover->completion = nullptr;
    });
    std::thread([handover, body = std::move(body)] {
        ModelListResult result = decodedModelList(body);
        // Posted while the receiver is known to live; should it go before the event is delivered,
        // Qt drops the event.
        std::lock_guard lock(handover->mutex);
        if (!handover->receiver) return;
        QObject* target = handover->receiver;
        QMetaObject::invokeMethod(
            target,
            [target, handover, result = std::move(result)] {
                const auto finish = std::move(handover->completion);
                handover->completion = nullptr;
                delete target;  // before the completion, which may go on to destroy the context
                if (finish) finish(result);
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace assistant
