#include "assistant/chat/ModelListDecoding.h"

#include "assistant/network/Http.h"
#include "assistant/network/JsonNesting.h"

#include <QCoreApplication>
#include <QEvent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace assistant {

namespace {

using Json = nlohmann::json;

/// Thrown out of a read that was told to stop.
struct Stopped {};

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Stopped{};
}

/// The body's bytes as the parser walks them, which stop the parse once the read is told to stop
/// (looked at every 64 KiB, a moment's reading).
class StoppableBytes {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    StoppableBytes(const char* at, const std::stop_token& stop) : at_(at), stop_(&stop) {}

    reference operator*() const { return *at_; }
    StoppableBytes& operator++() {
        ++at_;
        if ((reinterpret_cast<std::uintptr_t>(at_) & 0xFFFF) == 0) throwIfStopped(*stop_);
        return *this;
    }
    friend bool operator==(const StoppableBytes& a, const StoppableBytes& b) { return a.at_ == b.at_; }

private:
    const char* at_;
    const std::stop_token* stop_;
};

/// Whether the body nests deeper than json::kMaxNesting, read a piece at a time so that a read told
/// to stop does so within a piece (a scan of 16 MiB takes a while in a slow build).
bool nestsTooDeep(const QByteArray& body, const std::stop_token& stop) {
    constexpr qsizetype kPiece = 64 * 1024;
    json::NestingScan scan;
    for (qsizetype at = 0; at == 0 || at < body.size(); at += kPiece) {
        throwIfStopped(stop);
        if (scan.read(QByteArrayView(body).sliced(at, std::min(kPiece, body.size() - at)))) return true;
    }
    return false;
}

/// The ids of the body's "data" array, sorted by their bytes, each once: none when "data" is missing
/// or holds anything but objects.
QStringList sortedModelIds(const Json& json, const std::stop_token& stop) {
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
    std::sort(ids.begin(), ids.end(), [&stop](const std::string* a, const std::string* b) {
        throwIfStopped(stop);
        return *a < *b;
    });
    ids.erase(std::unique(ids.begin(), ids.end(), [](const std::string* a, const std::string* b) { return *a == *b; }),
              ids.end());
    QStringList sorted;
    sorted.reserve(static_cast<qsizetype>(ids.size()));
    for (const std::string* id : ids) {
        throwIfStopped(stop);
        sorted.append(QString::fromStdString(*id));
    }
    return sorted;
}

}  // namespace

ModelListResult decodedModelList(const QByteArray& body, std::stop_token stop) {
    try {
        if (nestsTooDeep(body, stop)) return RequestFailure(AIError::modelListTooDeep());
        const Json json = Json::parse(StoppableBytes(body.constBegin(), stop), StoppableBytes(body.constEnd(), stop),
                                      nullptr, /*allow_exceptions=*/false);
        if (json.is_discarded()) return RequestFailure::decoding(http::undecodableDescription());
        return sortedModelIds(json, stop);
    } catch (const Stopped&) {
        return RequestFailure::cancelled();
    }
}

namespace {

/// What the reading thread hands over by: the result, and the receiver it tells that the result is
/// there, while that receiver lives.
struct Handover {
    std::mutex mutex;
    QObject* receiver = nullptr;            // guarded by `mutex`
    std::optional<ModelListResult> result;  // guarded by `mutex`
};

/// Lives on the caller's thread, a child of its context, and holds the completion and the reading
/// thread, which it stops when it goes. The thread is not waited for: freeing a parsed list of a
/// million ids takes it a good part of a second, which the caller's thread (the interface) would
/// spend frozen. It owns all it touches (the body, the hand-over) and posts nothing once the receiver
/// is gone, so it may end whenever it does. The thread's event carries nothing: the result is
/// taken under the lock the thread posted it under, so the receiving side is ordered after
/// everything the thread wrote without relying on Qt's event queue.
class ModelListReceiver : public QObject {
public:
    ModelListReceiver(QObject* context, std::shared_ptr<Handover> handover,
                      std::function<void(const ModelListResult&)> completion)
        : QObject(context), handover_(std::move(handover)), completion_(std::move(completion)) {
        handover_->receiver = this;
    }

    ~ModelListReceiver() override {
        {
            std::lock_guard lock(handover_->mutex);
            handover_->receiver = nullptr;
        }
        reader_.request_stop();
        reader_.detach();
    }

    void startReading(QByteArray body) {
        reader_ = std::jthread([handover = handover_, body = std::move(body)](std::stop_token stop) {
            ModelListResult result = decodedModelList(body, stop);
            // Posted while the receiver is known to live; should it go before the event is
            // delivered, Qt drops the event.
            std::lock_guard lock(handover->mutex);
            if (!handover->receiver) return;
            handover->result = std::move(result);
            QCoreApplication::postEvent(handover->receiver, new QEvent(QEvent::User));
        });
    }

protected:
    void customEvent(QEvent*) override {
        std::optional<ModelListResult> result;
        {
            std::lock_guard lock(handover_->mutex);
            result = std::move(handover_->result);
        }
        const auto finish = std::move(completion_);
        delete this;  // before the completion, which may go on to destroy the context
        if (finish && result) finish(*result);
    }

private:
    const std::shared_ptr<Handover> handover_;
    std::function<void(const ModelListResult&)> completion_;
    std::jthread reader_;
};

}  // namespace

void decodeModelListInBackground(QByteArray body, QObject* context,
                                 std::function<void(const ModelListResult&)> completion) {
    auto* receiver = new ModelListReceiver(context, std::make_shared<Handover>(), std::move(completion));
    receiver->startReading(std::move(body));
}

}  // namespace assistant
