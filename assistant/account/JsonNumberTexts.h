// The exact text of every number in a JSON document, so that amounts can be read as decimals
// without passing through binary floating point.
#pragma once

#include "assistant/account/Decimal.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace assistant {

class JsonNumberTexts {
public:
    /// Nothing when `json` is not well-formed JSON.
    static std::optional<JsonNumberTexts> parse(std::string_view json);

    /// The number's text at a JSON pointer ("/availableAmount", "/data/total_credits"), or nothing
    /// when no number stands there. Of duplicate keys the last counts, as in a parsed document.
    std::optional<std::string> textAt(const std::string& pointer) const;
    /// The number at `pointer` as a decimal, or nothing (no number there, or out of range).
    std::optional<Decimal> decimalAt(const std::string& pointer) const;

private:
    std::map<std::string, std::string> texts_;
};

}  // namespace assistant
