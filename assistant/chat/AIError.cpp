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
    }
    return {};
}

}  // namespace assistant
