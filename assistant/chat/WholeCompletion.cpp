/*
 * Reads a non-streamed chat completion through the shared lenient JSON helpers, taking both texts
 * from the first choice's message object.
 */
#include "assistant/chat/WholeCompletion.h"

#include "assistant/chat/CompletionJson.h"

namespace assistant {

std::optional<WholeCompletion> WholeCompletion::parse(QByteArrayView body) {
    const nlohmann::json completion = completion::parseLeniently(body);
    const nlohmann::json* message = completion::firstChoice(completion, "message");
    // No message object means no completion at all, not an empty one.
    if (!message) return std::nullopt;
    return WholeCompletion{completion::stringMember(*message, "reasoning"),
                           completion::stringMember(*message, "content")};
}

}  // namespace assistant
