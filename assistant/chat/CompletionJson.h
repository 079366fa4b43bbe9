// How the chat client reads the chat-completions service's JSON, streamed event or whole
// completion alike: leniently, and down to the first choice.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

namespace assistant::completion {

/// `text` parsed, or mended first (JsonRepair.h) when it does not parse as it is, so that a stray
/// undecodable byte, a lone surrogate or a huge number does not lose the text around it. Discarded
/// when it nests deeper than json::kMaxNesting (passed over before any of it is built) or does not
/// parse even mended.
nlohmann::json parseLeniently(QByteArrayView text);

/// The object under `member` of the first choice of `completion` ("delta" in a stream event,
/// "message" in a completion sent whole): absent unless "choices" is a non-empty array of objects
/// whose first one has an object there.
const nlohmann::json* firstChoice(const nlohmann::json& completion, const char* member);

/// The string `key` of `object`; empty when absent or not a string.
QString stringMember(const nlohmann::json& object, const char* key);

}  // namespace assistant::completion
