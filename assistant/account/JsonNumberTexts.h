// The exact text of numbers in a JSON document, so that amounts can be read as decimals without
// passing through binary floating point.
#pragma once

#include "assistant/account/Decimal.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assistant {

class JsonNumberTexts {
public:
    /// The numbers of `json` that stand at one of `pointers` (JSON pointers such as
    /// "/availableAmount" or "/data/total_credits"); nothing when `json` is not well-formed JSON.
    /// Only the parts of the document on the way to those pointers are looked at, so time and
    /// memory stay linear in the document's size however deep or wide it is.
    static std::optional<JsonNumberTexts> parse(std::string_view json,
                                                std::initializer_list<std::string_view> pointers);

    /// The number's text at one of the pointers asked for, or nothing when no number stands there.
    /// Of duplicate keys the last counts, as in a parsed document.
    std::optional<std::string> textAt(const std::string& pointer) const;
    /// The number at `pointer` as a decimal, or nothing (no number there, or out of range).
    std::optional<Decimal> decimalAt(const std::string& pointer) const;

private:
    std::map<std::string, std::string> texts_;
};

}  // namespace assistant
