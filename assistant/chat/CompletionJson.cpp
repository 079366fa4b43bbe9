/*
 * Turns the service's JSON into values the chat client reads: a parse that falls back to a mended
 * text, then a walk down to the first choice's object and to one string member, each giving
 * discarded, nullptr or empty instead of throwing.
 */
#include "assistant/chat/CompletionJson.h"

#include "assistant/chat/JsonRepair.h"
#include "assistant/network/JsonNesting.h"

namespace assistant::completion {

using Json = nlohmann::json;

Json parseLeniently(QByteArrayView text) {
    // The depth check comes first, so neither parse builds anything for a text nested too deep.
    if (json::nestsDeeperThan(text)) return Json(Json::value_t::discarded);
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) parsed = Json::parse(repairedJson(text), nullptr, /*allow_exceptions=*/false);
    return parsed;
}

const Json* firstChoice(const Json& completion, const char* member) {
    if (!completion.is_object()) return nullptr;
    auto choices = completion.find("choices");
    if (choices == completion.end() || !choices->is_array() || choices->empty()) return nullptr;
    // A choice that is not an object, even one after the first, makes the whole completion yield
    // nothing.
    for (const Json& choice : *choices) {
        if (!choice.is_object()) return nullptr;
    }
    auto found = choices->front().find(member);
    if (found == choices->front().end() || !found->is_object()) return nullptr;
    return &*found;
}

QString stringMember(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get_ref<const std::string&>());
}

}  // namespace assistant::completion
