/*
 * Tests which base URLs OpenRouterEndpointPolicy::isOpenRouter accepts. Only a URL with a scheme
 * whose host is the service host, or a subdomain of it, passes, in any letter case. When a host is
 * passed in, that host is the one matched.
 */
#include "assistant/account/OpenRouterEndpointPolicy.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

TEST(OpenRouterEndpointPolicy, RecognizesTheServiceHostAndItsSubdomainsOnly) {
    // The look-alikes cover a host that only ends or starts with the name, the name in the path,
    // query or user part, a percent-encoded dot, a look-alike letter and a trailing dot. Text
    // without a scheme, or with a leading blank, has no host at all.
    const std::pair<const char*, bool> cases[] = {
        {"https://openrouter.ai/api/v1", true},
        {"HTTPS://OPENROUTER.AI/API/V1", true},
        {"https://api.openrouter.ai/v1", true},
        {"http://a.b.openrouter.ai:8080", true},
        {"https://user@openrouter.ai/api", true},
        {"https://openrouter.ai/api/v1 ", true},  // a trailing blank belongs to the path
        // Look-alikes.
        {"https://evilopenrouter.ai/api/v1", false},
        {"https://openrouter.ai.evil.com/api/v1", false},
        {"https://openrouter.aix/api/v1", false},
        {"https://evil.com/openrouter.ai/api/v1", false},
        {"https://evil.com/?host=openrouter.ai", false},
        {"https://openrouter.ai@evil.com/api/v1", false},
        {"https://openrouter.ai%2eevil.com/", false},
        {"https://openr\xD0\xBEuter.ai/api/v1", false},  // Cyrillic o
        {"https://openrouter.ai./api/v1", false},
        // No host.
        {"openrouter.ai/api/v1", false},
        {"openrouter.ai:443/api/v1", false},
        {" https://openrouter.ai/api/v1", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& [baseURL, expected] : cases) {
        EXPECT_EQ(OpenRouterEndpointPolicy::isOpenRouter(QString::fromUtf8(baseURL)), expected) << baseURL;
    }
}

TEST(OpenRouterEndpointPolicy, ComparesAgainstTheGivenServiceHost) {
    // When a host is given, that host alone matches and the default service host is refused, so a
    // loopback server can be treated as the service.
    EXPECT_TRUE(OpenRouterEndpointPolicy::isOpenRouter("http://127.0.0.1:4000/api/v1", "127.0.0.1"));
    EXPECT_FALSE(OpenRouterEndpointPolicy::isOpenRouter("https://openrouter.ai/api/v1", "127.0.0.1"));
}

}  // namespace
}  // namespace assistant
