#include "assistant/chat/ChatStreamLine.h"

#include "assistant/chat/JsonRepair.h"
#include "assistant/network/JsonNesting.h"

#include <nlohmann/json.hpp>

namespace assistant {

namespace {

using Json = nlohmann::json;

QString nonEmptyString(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get_ref<const std::string&>());
}

bool isEventStreamLine(QByteArrayView line) {
    if (line.isEmpty() || line.startsWith(':')) return true;
    for (const char* field : {"data", "event", "id", "retry"}) {
        const QByteArrayView name(field);
        if (line.startsWith(name) && (line.size() == name.size() || line[name.size()] == ':')) return true;
    }
    return false;
}

}  // namespace

ChatStreamLine ChatStreamLine::parse(QByteArrayView line) {
    ChatStreamLine result;
    if (!line.startsWith("data: ")) {
        result.isStray = !isEventStreamLine(line);
        return result;
    }
    const QByteArrayView payload = line.sliced(6);
    if (payload == "[DONE]") {
        result.isDone = true;
        return result;
    }
    // Nothing legitimate nests this deep; such an event is passed over before any of it is built.
    if (json::nestsDeeperThan(payload)) return result;
    Json event = Json::parse(payload.begin(), payload.end(), nullptr, /*allow_exceptions=*/false);
    // An event with a stray undecodable byte, a lone surrogate or a huge number still carries its
    // text: mended, it parses.
    if (event.is_discarded()) event = Json::parse(repairedJson(payload), nullptr, /*allow_exceptions=*/false);
    result.isStray = event.is_discarded() && !payload.isEmpty();
    if (!event.is_object()) return result;

    if (auto error = event.find("error"); error != event.end() && error->is_object()) {
        if (auto message = error->find("message"); message != error->end() && message->is_string()) {
            result.errorMessage = QString::fromStdString(message->get<std::string>());
        }
    }

    auto choices = event.find("choices");
    if (choices == event.end() || !choices->is_array() || choices->empty()) return result;
    for (const Json& choice : *choices) {
        if (!choice.is_object()) return result;
    }
    auto delta = choices->front().find("delta");
    if (delta == choices->front().end() || !delta->is_object()) return result;
    result.reasoning = nonEmptyString(*delta, "reasoning");
    result.content = nonEmptyString(*delta, "content");
    return result;
}

}  // namespace assistant
