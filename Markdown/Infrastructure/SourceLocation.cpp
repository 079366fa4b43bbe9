/*
 * Turns a URL text into a file path and builds the printed forms of locations, ranges and
 * replacements from that path. SourceURL::path checks for a scheme, drops any "//authority", query
 * and fragment, then percent-decodes what is left. Both description methods call it and leave the
 * path out when it is empty. SourceRange's constructor and setters stop the program if the lower
 * bound would come after the upper bound. The hash mixes line, column, whether a source is
 * present, and the URL text.
 */
#include "Markdown/Infrastructure/SourceLocation.h"

#include "Markdown/Infrastructure/FatalError.h"

namespace markdown {

SourceURL::SourceURL(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

namespace {

// Returns -1 for a non-hex character; the caller then copies the '%' through literally.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "a%20b" decodes to "a b". "%zz" and a '%' with fewer than two characters after it stay
// unchanged.
std::string percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        result.push_back(text[i]);
    }
    return result;
}

}  // namespace

std::string SourceURL::path() const {
    std::string_view rest = text();
    // A scheme is letters, digits, "+", "-" or "." after a first letter, ended by ":".
    std::size_t colon = rest.find(':');
    bool hasScheme = colon != std::string_view::npos && colon > 0 &&
                     ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'));
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        const char c = rest[i];
        hasScheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '-' || c == '.';
    }
    if (!hasScheme) {
        return std::string(rest);
    }
    rest.remove_prefix(colon + 1);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    return percentDecoded(rest);
}

std::string SourceLocation::description() const {
    std::string result;
    if (source) {
        std::string path = source->path();
        if (!path.empty()) {
            result = std::move(path);
            result.push_back(':');
        }
    }
    result += std::to_string(line);
    result.push_back(':');
    result += std::to_string(column);
    return result;
}

// Only line and column are compared, so equal bounds (an empty range) are allowed whatever their
// sources.
SourceRange::SourceRange(SourceLocation start, SourceLocation end) : lower_(std::move(start)), upper_(std::move(end)) {
    precondition(!(upper_ < lower_), "Range requires lowerBound <= upperBound");
}

void SourceRange::setStart(SourceLocation start) {
    precondition(!(upper_ < start), "Range requires lowerBound <= upperBound");
    lower_ = std::move(start);
}

void SourceRange::setEnd(SourceLocation end) {
    precondition(!(end < lower_), "Range requires lowerBound <= upperBound");
    upper_ = std::move(end);
}

namespace {

std::string lineAndColumn(const SourceLocation& location) {
    return std::to_string(location.line) + ":" + std::to_string(location.column);
}

std::string pathOf(const SourceLocation& location) { return location.source ? location.source->path() : std::string(); }

}  // namespace

std::string SourceRange::diagnosticDescription(bool includePath) const {
    std::string result;
    const std::string lowerPath = includePath ? pathOf(lower_) : std::string();
    if (!lowerPath.empty()) {
        result = lowerPath + ":";
    }
    result += lineAndColumn(lower_);
    // Equality also compares sources, so two bounds at the same line and column in different files
    // still print as a range.
    if (!(lower_ == upper_)) {
        result.push_back('-');
        if (includePath) {
            const std::string upperPath = pathOf(upper_);
            if (!upperPath.empty() && upperPath != lowerPath) {
                result += upperPath + ":";
            }
        }
        result += lineAndColumn(upper_);
    }
    return result;
}

std::string Replacement::description() const {
    return range.diagnosticDescription(true) + ": fixit: " + replacementText;
}

}  // namespace markdown

std::size_t std::hash<markdown::SourceLocation>::operator()(const markdown::SourceLocation& location) const noexcept {
    std::size_t seed = std::hash<int64_t>{}(location.line);
    // Each value is folded into the seed with an added constant and shifted copies of the seed.
    auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    combine(std::hash<int64_t>{}(location.column));
    // Mixing in whether a source is present keeps a location with no source from hashing like one
    // that has a source.
    combine(location.source.has_value());
    if (location.source) {
        combine(std::hash<markdown::SourceURL>{}(*location.source));
    }
    return seed;
}
