#include "assistant/chat/ChatStreamLine.h"

#include "assistant/chat/CompletionJson.h"
#include "assistant/network/JsonNesting.h"

#include <nlohmann/json.hpp>

namespace assistant {

namespace {

using Json = nlohmann::json;

bool isEventStreamLine(QByteArrayView line) {
    if (line.isEmpty() || line.startsWith(':')) return true;
    for (const char* field : {"data", "event", "id", "retry"}) {
        const QByteArrayView name(field);
        if (line.startsWith(name) && (line.size() == name.size() || line[name.size()] == ':')) return true;
    }
    return false;
}

/// True when `payload`, which does not parse, opens an object and is good JSON up to its very end:
/// only more bytes could have made it whole. One nested too deep to be read is not looked at.
bool breaksOff(QByteArrayView payload) {
    if (!payload.trimmed().startsWith('{') || json::nestsDeeperThan(payload)) return false;
    try {
        // Strictly parsed, it fails again, this time saying where.
        return Json::parse(payload.begin(), payload.end()).is_discarded();
    } catch (const Json::parse_error& error) {
        // The parser counts the end of the input as one more byte read.
        return error.byte > static_cast<std::size_t>(payload.size());
    } catch (const Json::exception&) {
        // A whole value it refuses (a number past a double's range): nothing is missing.
        return false;
    }
}

}  // namespace

ChatStreamLine ChatStreamLine::parse(QByteArrayView line) {
    ChatStreamLine result;
    result.isStray = !isEventStreamLine(line);
    if (!line.startsWith("data: ")) return result;
    const QByteArrayView payload = line.sliced(6);
    if (payload == "[DONE]") {
        result.isDone = true;
        return result;
    }
    const Json event = completion::parseLeniently(payload);
    if (event.is_discarded()) result.isCutShort = breaksOff(payload);
    if (!event.is_object()) return result;

    if (auto error = event.find("error"); error != event.end() && error->is_object()) {
        if (auto message = error->find("message"); message != error->end() && message->is_string()) {
            result.errorMessage = QString::fromStdString(message->get<std::string>());
        }
    }

    const Json* delta = completion::firstChoice(event, "delta");
    if (!delta) return result;
    result.reasoning = completion::stringMember(*delta, "reasoning");
    result.content = completion::stringMember(*delta, "content");
    return result;
}

}  // namespace assistant
