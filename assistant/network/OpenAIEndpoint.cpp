/*
 * Turns the base URL from the settings into endpoint URLs by trimming slashes and appending /v1.
 * It then checks the result with the shared HTTP URL rule and maps its problems onto settings
 * problems, each with a message for the user.
 */
#include "assistant/network/OpenAIEndpoint.h"

#include "assistant/network/Http.h"

namespace assistant::openai {

QString normalizedBaseURL(const QString& baseURL) {
    qsizetype begin = 0;
    qsizetype end = baseURL.size();
    while (begin < end && baseURL[begin] == u'/') ++begin;
    while (end > begin && baseURL[end - 1] == u'/') --end;
    QString text = baseURL.sliced(begin, end - begin);
    if (!text.endsWith(QStringLiteral("/v1"))) text += QStringLiteral("/v1");
    return text;
}

std::variant<QUrl, SettingsProblem> endpointURL(const QString& baseURL, const QString& path) {
    std::variant<QUrl, http::URLProblem> url = http::requestURL(normalizedBaseURL(baseURL) + path, QUrl::StrictMode);
    if (const http::URLProblem* problem = std::get_if<http::URLProblem>(&url)) {
        // Strict parsing rejects malformed text outright; every problem other than the scheme
        // counts as an invalid base URL.
        return *problem == http::URLProblem::unsupportedScheme ? SettingsProblem::unsupportedURLScheme
                                                               : SettingsProblem::invalidBaseURL;
    }
    return std::get<QUrl>(url);
}

QString problemDescription(SettingsProblem problem) {
    switch (problem) {
        case SettingsProblem::invalidBaseURL: return QString::fromUtf8("API Base URL 不是有效的网址，请在设置中检查。");
        case SettingsProblem::unsupportedURLScheme:
            return QString::fromUtf8("API Base URL 必须以 http:// 或 https:// 开头。");
        case SettingsProblem::invalidAPIKey:
            return QString::fromUtf8("API Key 含有换行等控制字符，请在设置中重新填写。");
    }
    return {};
}

}  // namespace assistant::openai
