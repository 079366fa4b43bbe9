#include "assistant/chat/JsonRepair.h"

#include <QString>

#include <charconv>
#include <optional>
#include <string_view>

namespace assistant {

namespace {

constexpr std::string_view kReplacementEscape = "\\uFFFD";

/// The code unit of the \uXXXX escape at `at`, when one stands there.
std::optional<char16_t> escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + at + 2, text.data() + at + 6, value, 16);
    // The escape needs a backslash, a 'u' and four hex digits, and from_chars must consume all
    // four; a shorter digit run is no escape.
    if (error != std::errc() || end != text.data() + at + 6) return std::nullopt;
    return static_cast<char16_t>(value);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

std::string repairedJson(QByteArrayView text) {
    // Decoding and encoding again puts U+FFFD in place of every byte sequence that is not UTF-8.
    const QByteArray wellFormed = QString::fromUtf8(text).toUtf8();
    const std::string_view source(wellFormed.constData(), static_cast<std::size_t>(wellFormed.size()));

    std::string repaired;
    repaired.reserve(source.size());
    bool inString = false;
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (inString) {
            if (c == '"') {
                inString = false;
            } else if (c == '\\' && i + 1 < source.size()) {
                if (const std::optional<char16_t> unit = escapedUnit(source, i)) {
                    const std::optional<char16_t> next = escapedUnit(source, i + 6);
                    // A high escape followed directly by a low one is a valid pair, so all 12
                    // bytes pass through.
                    if (isHighSurrogate(*unit) && next && isLowSurrogate(*next)) {
                        repaired.append(source.substr(i, 12));
                        i += 12;
                    } else if (isHighSurrogate(*unit) || isLowSurrogate(*unit)) {
                        repaired.append(kReplacementEscape);
                        i += 6;
                    } else {
                        repaired.append(source.substr(i, 6));
                        i += 6;
                    }
                    continue;
                }
                // Any other escape, such as \" or \n, is copied together with its next byte, so an
                // escaped quote does not end the string.
                repaired.append(source.substr(i, 2));
                i += 2;
                continue;
            }
            repaired.push_back(c);
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i;
            while (end < source.size() && isNumberCharacter(source[end])) ++end;
            double value = 0;
            const auto result = std::from_chars(source.data() + i, source.data() + end, value);
            if (result.ec == std::errc::result_out_of_range) {
                repaired.append("null");
            } else {
                repaired.append(source.substr(i, end - i));
            }
            i = end;
            continue;
        }
        repaired.push_back(c);
        ++i;
    }
    return repaired;
}

}  // namespace assistant
