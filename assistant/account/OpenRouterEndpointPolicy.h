// Whether the configured base URL addresses the OpenRouter service: only then does the settings
// window show the account section and check the key.
#pragma once

#include <QString>

namespace assistant::OpenRouterEndpointPolicy {

/// The service's host.
inline constexpr char kServiceHost[] = "openrouter.ai";

/// True when `baseURL`, parsed as it stands (untrimmed), has a host that is `serviceHost` or a
/// subdomain of it, compared without regard to case. `serviceHost` is a lowercase host name.
bool isOpenRouter(const QString& baseURL, const QString& serviceHost = QString::fromLatin1(kServiceHost));

}  // namespace assistant::OpenRouterEndpointPolicy
