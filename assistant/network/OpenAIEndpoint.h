// The OpenAI-style endpoint the chat client and the model list talk to: where its paths lie under the
// base URL the user typed, and the sentence the user reads when the settings give no request.
#pragma once

#include <QString>
#include <QUrl>

#include <variant>

namespace assistant::openai {

/// Why the base URL or the key in the settings give no request.
enum class SettingsProblem {
    invalidBaseURL,        // the base URL forms no URL
    unsupportedURLScheme,  // the base URL is neither http nor https
    invalidAPIKey,         // the key holds control characters and cannot go into a header
};

/// "<base without leading or trailing slashes>[/v1 unless it ends so]".
QString normalizedBaseURL(const QString& baseURL);

/// The normalized base URL followed by `path`, checked to be an http or https URL with a host.
std::variant<QUrl, SettingsProblem> endpointURL(const QString& baseURL, const QString& path);

/// A sentence on what to fix in the settings; it never quotes the key.
QString problemDescription(SettingsProblem problem);

}  // namespace assistant::openai
