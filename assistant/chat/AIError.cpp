/*
 * Turns each failure kind into the text the user sees: the stored status and message for HTTP
 * errors, the stored message for stream errors, the settings check's own wording for settings
 * problems, and a fixed sentence for every other kind.
 */
#include "assistant/chat/AIError.h"

#include "assistant/network/OpenAIEndpoint.h"

namespace assistant {

QString AIError::errorDescription() const {
    switch (kind_) {
        case Kind::httpError:
            // A status of 404 with message "Not Found" gives "HTTP 404: Not Found".
            return QStringLiteral("HTTP ") + QString::number(statusCode_) + QStringLiteral(": ") + message_;
        case Kind::invalidResponse: return QStringLiteral("Invalid response from server.");
        case Kind::interimResponse:
            return QString::fromUtf8("服务器先发来了 HTTP %1 临时响应，其后的正式回答未能读取。").arg(statusCode_);
        case Kind::streamError:
        case Kind::notAnEventStream: return message_;
        case Kind::bodyNotText: return QString::fromUtf8("服务器发送的内容不是有效的 UTF-8 文本，未能读取。");
        case Kind::eventCutShort: return QString::fromUtf8("服务器发送的事件在中途被截断，未能读取。");
        // These three reuse openai::problemDescription, so the wording matches the settings check.
        case Kind::invalidBaseURL: return openai::problemDescription(openai::SettingsProblem::invalidBaseURL);
        case Kind::unsupportedURLScheme:
            return openai::problemDescription(openai::SettingsProblem::unsupportedURLScheme);
        case Kind::invalidAPIKey: return openai::problemDescription(openai::SettingsProblem::invalidAPIKey);
        // The sizes in these sentences repeat AIService's caps (kMaxStreamLineBytes,
        // kMaxAnswerLength, kMaxBytesWithoutText, kMaxModelListBytes); change a sentence with its
        // cap.
        case Kind::lineTooLong: return QString::fromUtf8("服务器发送的一行数据超过 4 MiB 的上限，已停止接收。");
        case Kind::answerTooLong: return QString::fromUtf8("回答超过 800 万字符的上限，已停止接收。");
        case Kind::noTextTooLong: return QString::fromUtf8("服务器连续发送了 16 MiB 数据却没有任何文字，已停止接收。");
        case Kind::modelListTooLarge: return QString::fromUtf8("模型列表超过 16 MiB 的上限，未能读取。");
        case Kind::modelListTooDeep: return QString::fromUtf8("模型列表嵌套超过 512 层，未能读取。");
    }
    // Reached only when kind_ holds a value outside the enumerators; it gives an empty string.
    return {};
}

}  // namespace assistant
