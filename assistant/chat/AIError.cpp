#include "assistant/chat/AIError.h"

namespace assistant {

QString AIError::errorDescription() const {
    switch (kind_) {
        case Kind::httpError:
            return QStringLiteral("HTTP ") + QString::number(statusCode_) + QStringLiteral(": ") + message_;
        case Kind::invalidResponse:
            return QStringLiteral("Invalid response from server.");
        case Kind::streamError:
            return message_;
        case Kind::invalidBaseURL:
            return QString::fromUtf8("API Base URL 不是有效的网址，请在设置中检查。");
        case Kind::unsupportedURLScheme:
            return QString::fromUtf8("API Base URL 必须以 http:// 或 https:// 开头。");
        case Kind::invalidAPIKey:
            return QString::fromUtf8("API Key 含有换行等控制字符，请在设置中重新填写。");
        case Kind::lineTooLong:
            return QString::fromUtf8("服务器发送的一行数据超过 4 MiB 的上限，已停止接收。");
        case Kind::answerTooLong:
            return QString::fromUtf8("回答超过 800 万字符的上限，已停止接收。");
        case Kind::noTextTooLong:
            return QString::fromUtf8("服务器连续发送了 16 MiB 数据却没有任何文字，已停止接收。");
        case Kind::modelListTooLarge:
            return QString::fromUtf8("模型列表超过 16 MiB 的上限，未能读取。");
    }
    return {};
}

}  // namespace assistant
