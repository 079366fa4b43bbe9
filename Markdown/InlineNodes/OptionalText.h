// The optional texts of link and image payloads.
#pragma once

#include "Markdown/Infrastructure/Unicode.h"

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

/// Links and images never store empty text: an empty text becomes absent.
inline std::optional<std::string> absentIfEmpty(std::optional<std::string> text) {
    if (text && text->empty()) {
        return std::nullopt;
    }
    return text;
}
inline std::optional<std::string_view> absentIfEmpty(std::optional<std::string_view> text) {
    if (text && text->empty()) {
        return std::nullopt;
    }
    return text;
}

/// Both absent, or both present and canonically equivalent.
inline bool equivalentOptionalText(std::optional<std::string_view> a, std::optional<std::string_view> b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || unicode::canonicallyEquivalent(*a, *b);
}

}  // namespace markdown
