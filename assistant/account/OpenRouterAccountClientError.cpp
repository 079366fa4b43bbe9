/*
 * Builds the shown text for each error kind; only the HTTP-status and transport kinds add their
 * stored message, and only the HTTP-status kind adds its code.
 */
#include "assistant/account/OpenRouterAccountClientError.h"

namespace assistant {

QString OpenRouterAccountClientError::errorDescription() const {
    switch (kind_) {
        case Kind::httpStatus:
            return QString::fromUtf8("OpenRouter 请求失败（HTTP ") + QString::number(code_) +
                   QString::fromUtf8("）：") + message_;
        case Kind::transport: return QString::fromUtf8("无法连接 OpenRouter：") + message_;
        case Kind::invalidURL: return QString::fromUtf8("OpenRouter API 地址无效。");
        case Kind::invalidResponse: return QString::fromUtf8("OpenRouter 返回了无效响应。");
        case Kind::invalidPayload: return QString::fromUtf8("OpenRouter 返回的数据格式无效。");
        case Kind::timedOut: return QString::fromUtf8("连接 OpenRouter 超时。");
    }
    // Every enumerator returns above, so this empty text is reached only for a value outside the
    // enumeration.
    return {};
}

}  // namespace assistant
