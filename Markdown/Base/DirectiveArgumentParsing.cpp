// Reading name/value arguments from a directive's argument text.
#include "Markdown/Base/DirectiveArgumentText.h"

#include "Markdown/Infrastructure/Internal/TrimmedLine.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <string>
#include <unordered_map>

namespace markdown {

bool operator==(const DirectiveArgument& a, const DirectiveArgument& b) {
    // The cheap range and flag checks come first, so the canonical comparisons run only when those
    // already agree.
    return a.nameRange == b.nameRange && a.valueRange == b.valueRange && a.hasTrailingComma == b.hasTrailingComma &&
           unicode::canonicallyEquivalent(a.name, b.name) && unicode::canonicallyEquivalent(a.value, b.value);
}

namespace {

using ParseError = DirectiveArgumentText::ParseError;
using Lex = TrimmedLine::Lex;

/// The number of characters from the parse position up to where `stops` (asked about every
/// character that no backslash escapes) says to stop, or to the end of the line. Backslashes
/// and the characters they escape count.
template <class Stop>
int64_t escapeAwareCount(const TrimmedLine& line, Stop stops) {
    const std::string_view text = line.untrimmedText();
    int64_t count = 0;
    bool escaped = false;
    // count rises in the loop's update step, so a break leaves it at the characters before the
    // stopping one.
    for (std::size_t position = line.parseIndex(); position < text.size(); ++count) {
        const std::size_t next = line.characterEnd(position);
        const std::string_view character = text.substr(position, next - position);
        // An escaped character is never shown to stops, so "\," stays inside a literal, and both
        // characters count: for a\,b, the count is 4, stopping before the final comma.
        if (escaped) {
            escaped = false;
        } else if (character == "\\") {
            escaped = true;
        } else if (stops(character)) {
            break;
        }
        position = next;
    }
    return count;
}

std::optional<Lex> parseUnquotedLiteral(TrimmedLine& line) {
    // An unquoted literal ends at a comma, space, colon, ')' or '{'; for "name: value" it stops at
    // the colon and takes "name".
    const int64_t count = escapeAwareCount(line, [](std::string_view character) {
        return character == "," || character == " " || character == ":" || character == ")" || character == "{";
    });
    return line.take(count);
}

/// The text between a pair of double quotes; the rest must start with the opening one.
Lex parseQuotedLiteral(TrimmedLine& line, std::vector<ParseError>& parseErrors) {
    // Drops the opening quote that parseLiteral has already seen.
    line.take(1);
    // The content runs up to the first unescaped quote, or to the line end when there is none.
    const int64_t contentCount = escapeAwareCount(line, [](std::string_view character) { return character == "\""; });
    Lex literal = *line.take(contentCount, true);
    // The closing quote, with any escaped characters right after it.
    bool quoteSeen = false;
    // The closing scan lets exactly one quote through and then stops at the next unescaped
    // character, so a plain closing quote gives 1 and "\x right after the content gives 3.
    const int64_t closingCount = escapeAwareCount(line, [&quoteSeen](std::string_view character) {
        if (!quoteSeen && character == "\"") {
            quoteSeen = true;
            return false;
        }
        return true;
    });
    // Zero means the line ended without a closing quote; the error is added only when the line can
    // give a location.
    if (closingCount >= 1) {
        line.take(closingCount);
    } else if (const std::optional<SourceLocation> location = line.location()) {
        parseErrors.push_back({ParseError::MissingExpectedCharacter{'"', *location}});
    }
    return literal;
}

std::optional<Lex> parseLiteral(TrimmedLine& line, std::vector<ParseError>& parseErrors) {
    if (line.restStartsWith("\"")) {
        return parseQuotedLiteral(line, parseErrors);
    }
    return parseUnquotedLiteral(line);
}

/// Passes over commas (each one unexpected) and then up to the next comma.
void skipToNextArgument(TrimmedLine& line, std::vector<ParseError>& parseErrors) {
    // Reached when a literal could not be read: each leading comma is taken and reported as
    // unexpected, and the rest up to the next comma is dropped.
    while (line.restStartsWith(",")) {
        line.take(1);
        if (const std::optional<SourceLocation> location = line.location()) {
            parseErrors.push_back({ParseError::UnexpectedCharacter{',', *location}});
        }
    }
    line.lexUntil(",");
}

}  // namespace

std::vector<DirectiveArgument> DirectiveArgumentText::LineSegment::parseNameValueArguments(
    std::vector<ParseError>& parseErrors) const {
    const std::string_view trimmed = trimmedText();  // checks the parse index
    // Lexes the full line, with its source line and file when the segment has a range, then
    // narrows to the argument piece, which starts untrimmedText.size() - trimmed.size() bytes in,
    // that is at parseIndex.
    TrimmedLine line = TrimmedLine(untrimmedText, range ? std::optional<int64_t>(range->start().line) : std::nullopt,
                                   range ? range->start().source : std::nullopt)
                           .slice(untrimmedText.size() - trimmed.size(), untrimmedText.size());
    std::vector<DirectiveArgument> arguments;
    line.lexWhitespace();
    while (!line.restIsBlank()) {
        line.lexWhitespace();
        const std::optional<Lex> literal = parseLiteral(line, parseErrors);
        if (!literal) {
            skipToNextArgument(line, parseErrors);
            continue;
        }
        std::optional<Lex> name;
        Lex value;
        // Only the very first argument may be bare, a literal followed by the end or a comma. In
        // "Foo, bar: 1" Foo is bare; a later lone "baz," is read as a name and a missing ':' is
        // reported.
        if (arguments.empty() && (line.restIsBlank() || line.restStartsWith(","))) {
            value = *literal;  // a bare value
        } else {
            name = literal;
            // A missing colon is reported but reading goes on, taking the value right after the
            // name.
            if (!line.lex(":")) {
                if (const std::optional<SourceLocation> location = line.location()) {
                    parseErrors.push_back({ParseError::MissingExpectedCharacter{':', *location}});
                }
            }
            line.lexWhitespace();
            const std::optional<Lex> valueLiteral = parseLiteral(line, parseErrors);
            if (!valueLiteral) {
                skipToNextArgument(line, parseErrors);
                continue;
            }
            value = *valueLiteral;
        }
        line.lexWhitespace();
        // The comma is recorded, not required; the whole-text parse reports missing ones
        // afterwards.
        const bool hasTrailingComma = line.lex(",").has_value();
        // A bare value gets the empty name and no name range.
        arguments.push_back(DirectiveArgument{name ? std::string(name->text) : std::string(),
                                              name ? name->range : std::nullopt, std::string(value.text), value.range,
                                              hasTrailingComma});
        line.lexWhitespace();
    }
    return arguments;
}

std::vector<DirectiveArgument> DirectiveArgumentText::parseNameValueArguments(
    std::vector<ParseError>& parseErrors) const {
    std::vector<DirectiveArgument> result;
    // The first argument of each name, found by a key that canonically equivalent names share.
    std::unordered_map<std::string, std::size_t> firstByName;
    // Every argument is kept, duplicates included; the map only remembers the index of the first
    // argument of each name.
    for (const LineSegment& segment : segments) {
        for (DirectiveArgument& argument : segment.parseNameValueArguments(parseErrors)) {
            // canonicalKey makes canonically equivalent names share a key, matching operator==.
            const auto [first, isNew] = firstByName.try_emplace(unicode::canonicalKey(argument.name), result.size());
            if (!isNew) {
                const DirectiveArgument& earlier = result[first->second];
                // Reported only when both names have ranges, at the starts of the first name and
                // of the repeating one.
                if (earlier.nameRange && argument.nameRange) {
                    parseErrors.push_back({ParseError::DuplicateArgument{argument.name, earlier.nameRange->start(),
                                                                         argument.nameRange->start()}});
                }
            }
            result.push_back(std::move(argument));
        }
    }
    // The check runs across segment boundaries, so an argument ending one line needs a comma
    // before the next line's first argument; the error sits at the end of its value range, which
    // it needs.
    if (result.size() >= 2) {
        for (std::size_t i = 0; i + 1 < result.size(); ++i) {
            if (!result[i].hasTrailingComma && result[i].valueRange) {
                parseErrors.push_back({ParseError::MissingExpectedCharacter{',', result[i].valueRange->end()}});
            }
        }
    }
    return result;
}

std::vector<DirectiveArgument> DirectiveArgumentText::parseNameValueArguments() const {
    // The errors go into a local list that is then dropped.
    std::vector<ParseError> parseErrors;
    return parseNameValueArguments(parseErrors);
}

}  // namespace markdown
