#include "Markdown/Formatter/Internal/MarkdownEscaping.h"

#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace markdown::escaping {

namespace {

bool isASCIIPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlphanumeric(char c) { return isDigit(c) || isLetter(c); }

/// What kind of character stands next to a delimiter run, as the parser classes it; a text's
/// edge, where anything may stand, is unknown.
enum class Neighbour { unknown, whitespace, punctuation, other };

Neighbour neighbour(formatting::DelimiterNeighbour kind) {
    switch (kind) {
        case formatting::DelimiterNeighbour::whitespace: return Neighbour::whitespace;
        case formatting::DelimiterNeighbour::punctuation: return Neighbour::punctuation;
        case formatting::DelimiterNeighbour::other: return Neighbour::other;
    }
    return Neighbour::other;
}

Neighbour neighbourBefore(std::string_view text, std::size_t at) {
    return at == 0 ? Neighbour::unknown : neighbour(printedClassAtEnd(text.substr(0, at)));
}

Neighbour neighbourAfter(std::string_view text, std::size_t at) {
    return at >= text.size() ? Neighbour::unknown : neighbour(printedClassAtStart(text.substr(at)));
}

/// Whether a run of `*`, `_` or `~` could open or close: a run at the edge of the text may meet
/// anything, so it counts as a delimiter.
bool mayDelimit(char c, Neighbour before, Neighbour after) {
    if (before == Neighbour::unknown || after == Neighbour::unknown) {
        return true;
    }
    const bool leftFlanking =
        after != Neighbour::whitespace && (after != Neighbour::punctuation || before != Neighbour::other);
    const bool rightFlanking =
        before != Neighbour::whitespace && (before != Neighbour::punctuation || after != Neighbour::other);
    if (c == '_') {
        const bool canOpen = leftFlanking && (!rightFlanking || before == Neighbour::punctuation);
        const bool canClose = rightFlanking && (!leftFlanking || after == Neighbour::punctuation);
        return canOpen || canClose;
    }
    return leftFlanking || rightFlanking;
}

/// The characters that may need an escape in inline text, the closing brace included.
constexpr std::array<bool, 256> specialCharacters = [] {
    std::array<bool, 256> special{};
    for (const char c : std::string_view("*_~`\\[]<&\"'-.\n\r\v\f!|#^}\xC2\xE2")) {
        special[static_cast<unsigned char>(c)] = true;
    }
    return special;
}();

/// The position of the first character at or after `from` that may need an escape, or the size.
std::size_t nextSpecial(std::string_view text, std::size_t from) {
    while (from < text.size() && !specialCharacters[static_cast<unsigned char>(text[from])]) ++from;
    return from;
}

/// Whether `&` at `at` begins what the parser reads as an entity or numeric character reference.
bool beginsEntity(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i])) : isDigit(text[i]))) ++i;
        return i > digits && i - digits <= (hex ? 6u : 7u) && i < text.size() && text[i] == ';';
    }
    const std::size_t name = i;
    while (i < text.size() && isAlphanumeric(text[i])) ++i;
    return i > name && i < text.size() && text[i] == ';';
}

/// Opening brackets that could take part in a link: matched the way the parser matches them, an
/// opener is kept plain only when its closing bracket is followed by something that cannot
/// continue a link, and no closing bracket that could continue one follows it first.
std::vector<bool> bracketsToEscape(std::string_view text, bool inLinkText, bool startsParagraph) {
    std::vector<bool> escape(text.size(), false);
    std::vector<std::size_t> openers;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            if (inLinkText) {
                escape[i] = true;
            } else {
                openers.push_back(i);
            }
        } else if (text[i] == ']') {
            if (inLinkText) {
                escape[i] = true;
            } else if (!openers.empty()) {
                const bool continues =
                    i + 1 >= text.size() || text[i + 1] == '(' || text[i + 1] == '[' || text[i + 1] == ':';
                if (continues) {
                    // With its opener escaped, the bracket would pair with the one before, and so
                    // on: every opener still open is escaped.
                    for (std::size_t opener : openers) escape[opener] = true;
                    openers.clear();
                } else {
                    openers.pop_back();
                }
            }
        }
    }
    for (std::size_t opener : openers) {
        escape[opener] = true;
    }
    // A label runs from a paragraph's first bracket to the first closing bracket, whatever stands
    // between them once escaped: a colon after it would make the line a link reference definition.
    if (startsParagraph && !text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == ':') {
            escape[0] = true;
        }
    }
    return escape;
}

}  // namespace

namespace {

/// The decimal character reference for the code point that `piece` holds, if it holds a whole one.
std::optional<std::string> characterReference(std::string_view piece) {
    // A byte that is not UTF-8 decodes as the replacement character, which it does not stand for.
    const auto codePoint = unicode::firstCodePoint(piece);
    if (!codePoint || (*codePoint == 0xFFFD && piece != "\xEF\xBF\xBD")) {
        return std::nullopt;
    }
    return "&#" + std::to_string(static_cast<uint32_t>(*codePoint)) + ";";
}

/// Writes the first and the last character of the escaped text as references where asked: a
/// character that is part of a word beside a delimiter that punctuation stands on the other side
/// of, and white space right inside a delimiter.
void referenceEdges(std::string& out, std::size_t begin, std::string_view text, const TextContext& context) {
    if (text.empty()) {
        return;
    }
    std::size_t lastStart = text.size() - 1;
    while (lastStart > 0 && (static_cast<unsigned char>(text[lastStart]) & 0xC0) == 0x80) --lastStart;
    const Neighbour lastKind = neighbourBefore(text, text.size());
    bool lastReferenced = false;
    const char lastByte = text.back();
    const bool trimmedAtLineEnd =
        lastStart + 1 == text.size() && (lastByte == ' ' || lastByte == '\t' || lastByte == '\v' || lastByte == '\f');
    if ((context.lastAsReference && lastKind == Neighbour::other) ||
        (context.beforeClosing && lastKind == Neighbour::whitespace) || (context.endsLine && trimmedAtLineEnd)) {
        // The parser decodes the last character from there and looks at no byte after it: stray
        // continuation bytes past a whole code point stay as they are, after its reference.
        std::string_view last = text.substr(lastStart);
        if (const std::optional<unicode::DecodedCodePoint> decoded = unicode::decodeFirstCodePoint(last)) {
            last = last.substr(0, decoded->length);
        }
        const std::string_view strayBytes = text.substr(lastStart + last.size());
        const std::optional<std::string> reference =
            std::string_view(out).ends_with(text.substr(lastStart)) ? characterReference(last) : std::nullopt;
        if (reference) {
            const std::size_t at = out.size() - last.size() - strayBytes.size();
            out.replace(at, last.size(), *reference);
            // A backslash left plain before the character would now escape the reference's "&".
            std::size_t backslashes = 0;
            while (at - backslashes > begin && out[at - backslashes - 1] == '\\') ++backslashes;
            if (backslashes % 2 == 1) out.insert(at, "\\");
            lastReferenced = true;
        }
    }
    const Neighbour firstKind = neighbourAfter(text, 0);
    if (((context.firstAsReference && firstKind == Neighbour::other) ||
         (context.afterOpening && firstKind == Neighbour::whitespace)) &&
        !(lastReferenced && lastStart == 0)) {
        // Only the code point is referenced: stray continuation bytes after it stay as they are.
        std::size_t firstLength = 1;
        while (firstLength < text.size() && (static_cast<unsigned char>(text[firstLength]) & 0xC0) == 0x80) {
            ++firstLength;
        }
        std::string_view first = text.substr(0, firstLength);
        if (const std::optional<unicode::DecodedCodePoint> decoded = unicode::decodeFirstCodePoint(first)) {
            first = first.substr(0, decoded->length);
        }
        if (std::string_view(out).substr(begin).starts_with(first)) {
            if (const std::optional<std::string> reference = characterReference(first)) {
                out.replace(begin, first.size(), *reference);
            }
        }
    }
}

}  // namespace

namespace {
/// The characters of a text with their escapes, without the references at its edges.
void appendEscapedCharacters(std::string& out, std::string_view text, const TextContext& context);

/// Whether the character of `length` bytes at `at`, one that inline text writes as a reference,
/// is written as it is: first or last in a text that the context keeps so beside a delimiter run,
/// and, first, before nothing that the directive pre-parser, ending a line there, would look at
/// on the next one (a directive, a command, a closing brace, a fence, a list item or a quote).
bool keptAsSource(std::string_view text, std::size_t at, std::size_t length, const TextContext& context) {
    if (context.lastAsSource && at + length == text.size()) {
        return true;
    }
    if (!context.firstAsSource || at != 0) {
        return false;
    }
    const std::string_view rest = text.substr(length);
    const std::size_t first = rest.find_first_not_of(" \t");
    return first == std::string_view::npos ||
           (std::string_view("@\\}`~-+*>").find(rest[first]) == std::string_view::npos && !isDigit(rest[first]) &&
            !startsWithReferencedCharacter(rest.substr(first)));
}
}  // namespace

void appendEscapedInlineText(std::string& out, std::string_view text, const TextContext& context) {
    const std::size_t begin = out.size();
    // Before an inline that may move to a new line, the white space that ends the text goes with
    // the move: what comes before it is escaped as the end of the text.
    // A link stands right after its final character only where no white space comes between.
    const std::size_t trimmed = context.beforeAtomic ? text.find_last_not_of(" \t") + 1 : text.size();
    TextContext beforeSpace;
    const TextContext* escapedAs = &context;
    if (trimmed < text.size() && context.beforeLink) {
        beforeSpace = context;
        beforeSpace.beforeLink = false;
        escapedAs = &beforeSpace;
    }
    appendEscapedCharacters(out, text.substr(0, trimmed), *escapedAs);
    out.append(text.substr(trimmed));
    const bool trimmedAtEnd =
        !text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\v' || text.back() == '\f');
    if (context.firstAsReference || context.lastAsReference || context.afterOpening || context.beforeClosing ||
        (context.endsLine && trimmedAtEnd)) {
        referenceEdges(out, begin, text, context);
    }
}

namespace {

void appendEscapedCharacters(std::string& out, std::string_view text, const TextContext& context) {
    const std::size_t begin = out.size();
    const std::size_t last = context.endsLineInDirective ? text.find_last_not_of(" \t") : std::string_view::npos;
    const bool braceEndsLine = last != std::string_view::npos && text[last] == '}';
    const std::size_t lastBrace = braceEndsLine ? last : std::string_view::npos;
    std::size_t i = nextSpecial(text, 0);
    if (!braceEndsLine && i == text.size()) {
        out += text;
        return;
    }
    const std::vector<bool> brackets =
        text.find('[') == std::string_view::npos && text.find(']') == std::string_view::npos
            ? std::vector<bool>()
            : bracketsToEscape(text, context.inLinkText, context.startsParagraph);
    out.reserve(begin + text.size() + 8);
    out.append(text.substr(0, i));
    while (i < text.size()) {
        const char c = text[i];
        switch (c) {
            case '*':
            case '_':
            case '~': {
                std::size_t end = i;
                while (end < text.size() && text[end] == c) ++end;
                const bool escape = mayDelimit(c, neighbourBefore(text, i), neighbourAfter(text, end));
                const bool joinsOpening = context.lastStarJoinsOpening && c == '*' && end == text.size();
                for (; i < end; ++i) {
                    if (joinsOpening ? i + 1 != end : escape) out += '\\';
                    out += c;
                }
                const std::size_t next = nextSpecial(text, i);
                out.append(text.substr(i, next - i));
                i = next;
                continue;
            }
            case '`': out += "\\`"; break;
            case '\\':
                // Before a character written as a reference it would escape the reference's "&".
                if (i + 1 >= text.size() || isASCIIPunctuation(text[i + 1]) ||
                    startsWithReferencedCharacter(text.substr(i + 1))) {
                    out += '\\';
                }
                out += c;
                break;
            case '[':
            case ']':
                if (c == ']' ? context.inLinkText : context.inLinkText || brackets[i]) out += '\\';
                out += c;
                break;
            case '<':
                if (i + 1 >= text.size() || isLetter(text[i + 1]) || text[i + 1] == '/' || text[i + 1] == '!' ||
                    text[i + 1] == '?') {
                    out += '\\';
                }
                out += c;
                break;
            case '&':
                if (beginsEntity(text, i)) out += '\\';
                out += c;
                break;
            case '"':
            case '\'':
                // The parser makes straight quotes curly unless they are escaped.
                out += '\\';
                out += c;
                break;
            case '-':
            case '.':
                // So are runs of hyphens (dashes) and of three full stops (an ellipsis).
                if (i + 1 < text.size() && text[i + 1] == c &&
                    (c == '-' || (i + 2 < text.size() && text[i + 2] == '.'))) {
                    out += '\\';
                }
                out += c;
                break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            // The directive pre-parser ends a line at a vertical tab, a form feed, a next-line
            // character and a line or paragraph separator as well; beside a delimiter run printed as
            // its source had it they stay as they are, unless what follows could open a block there.
            case '\v':
            case '\f':
                if (keptAsSource(text, i, 1, context)) {
                    out += c;
                } else {
                    out += c == '\v' ? "&#11;" : "&#12;";
                }
                break;
            case '\xC2':
            case '\xE2': {
                const std::string_view rest = text.substr(i);
                if (rest.starts_with("\xC2\x85") || rest.starts_with("\xE2\x80\xA8") ||
                    rest.starts_with("\xE2\x80\xA9")) {
                    const std::size_t length = rest[0] == '\xC2' ? 2 : 3;
                    if (keptAsSource(text, i, length, context)) {
                        out += rest.substr(0, length);
                    } else {
                        out += rest[0] == '\xC2' ? "&#133;" : rest[2] == '\xA8' ? "&#8232;" : "&#8233;";
                    }
                    i += length - 1;
                } else {
                    out += c;
                }
                break;
            }
            case '!':
            case '^':
                // Before a link, "![" would open an image and "^[" an attribute span; "[^" begins
                // a footnote reference.
                if ((context.beforeLink && i + 1 == text.size()) || (c == '^' && i == 0 && context.startsLinkText)) {
                    out += '\\';
                }
                out += c;
                break;
            case '|':
                if (context.inTableCell) out += '\\';
                out += c;
                break;
            case '}': out += i == lastBrace ? "&#125;" : "}"; break;
            default: out += c;
        }
        // Ordinary characters up to the next that may need an escape are copied as they are.
        const std::size_t next = nextSpecial(text, i + 1);
        out.append(text.substr(i + 1, next - i - 1));
        i = next;
    }
    if (context.endsATXHeading && out.size() > begin && out.back() == '#') {
        std::size_t start = out.size();
        while (start > begin && out[start - 1] == '#') --start;
        if (start == begin || out[start - 1] == ' ' || out[start - 1] == '\t') {
            out.insert(start, "\\");
        }
    }
}

}  // namespace

namespace {

/// A line that begins with at signs and backslashes, then a Doxygen command's name, opens that
/// command where the parser reads them: its first character (with the backslash that escapes it)
/// is written as a character reference, which neither the parser nor Markdown take as a prefix.
std::optional<std::string> escapeDoxygenCommandOpening(std::string_view piece) {
    std::size_t name = 0;
    while (name < piece.size() && (piece[name] == '@' || piece[name] == '\\')) ++name;
    std::size_t end = name;
    while (end < piece.size() && piece[end] != ' ' && piece[end] != '\t') ++end;
    std::string command(piece.substr(name, end - name));
    for (char& letter : command) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    static constexpr std::string_view names[] = {"discussion", "note",   "abstract", "brief",
                                                 "param",      "return", "returns",  "result"};
    if (std::find(std::begin(names), std::end(names), command) == std::end(names)) {
        return std::nullopt;
    }
    if (piece[0] == '@') return "&#64;" + std::string(piece.substr(1));
    if (piece.size() > 1 && isASCIIPunctuation(piece[1])) {
        return "&#" + std::to_string(static_cast<int>(piece[1])) + ";" + std::string(piece.substr(2));
    }
    return "&#92;" + std::string(piece.substr(1));
}

}  // namespace

bool mayOpenBlock(std::string_view piece) {
    if (piece.empty()) {
        return false;
    }
    const char c = piece[0];
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '#' || c == '>' || c == '=' || c == '-' ||
           c == '+' || c == '*' || c == '[' || c == '|' || c == ':' || c == '@' || c == '}' || c == '\\' || isDigit(c);
}

bool mayOpenBlockInRawLine(std::string_view line) {
    constexpr std::string_view openers = " \t#>=-+*_[|:@}<`~\\";
    if (line.empty()) {
        return false;
    }
    // A backtick or a tilde opens a block only as a fence, three of them.
    if (line[0] == '`' || line[0] == '~') {
        return line.starts_with("```") || line.starts_with("~~~");
    }
    // Digits open one only as an ordered list's marker: at most nine, a period or a parenthesis,
    // then white space or the line's end.
    if (isDigit(line[0])) {
        const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
        return digits <= 9 && digits < line.size() && (line[digits] == '.' || line[digits] == ')') &&
               (digits + 1 == line.size() || line[digits + 1] == ' ' || line[digits + 1] == '\t');
    }
    // A bar opens one only as a table's delimiter row, which holds nothing but bars, colons,
    // hyphens and white space.
    if (line[0] == '|') {
        return line.find_first_not_of("|:- \t") == std::string_view::npos;
    }
    return openers.find(line[0]) != std::string_view::npos;
}

std::string escapeLineStart(std::string_view piece, bool afterListMarker) {
    if (piece.empty()) {
        return std::string(piece);
    }
    const auto endsToken = [&](std::size_t at) { return at >= piece.size() || piece[at] == ' ' || piece[at] == '\t'; };
    const char c = piece[0];
    if (c == ' ') return "&#32;" + std::string(piece.substr(1));
    // The table extension trims a vertical tab and a form feed off a row like a space.
    if (c == '\v') return "&#11;" + std::string(piece.substr(1));
    if (c == '\f') return "&#12;" + std::string(piece.substr(1));
    if (c == '\t') return "&#9;" + std::string(piece.substr(1));
    if (c == '#') {
        std::size_t run = 0;
        while (run < piece.size() && piece[run] == '#') ++run;
        if (run <= 6 && endsToken(run)) return "\\" + std::string(piece);
    }
    if (c == '@' || c == '\\') {
        if (std::optional<std::string> escaped = escapeDoxygenCommandOpening(piece)) return *escaped;
    }
    // A bar or a colon before a hyphen could begin a table's delimiter row under a line that would
    // then be its head; an at sign, a directive; a closing brace, the directive around it.
    if (c == '>' || c == '=' || c == '|' || c == '@' || c == '}' || (c == ':' && piece.size() > 1 && piece[1] == '-')) {
        return "\\" + std::string(piece);
    }
    if ((c == '-' && (endsToken(1) || piece[1] == '-' || piece[1] == '|' || piece[1] == ':')) ||
        ((c == '+' || c == '*') && endsToken(1))) {
        return "\\" + std::string(piece);
    }
    if (isDigit(c)) {
        std::size_t digits = 0;
        while (digits < piece.size() && isDigit(piece[digits])) ++digits;
        if (digits <= 9 && digits < piece.size() && (piece[digits] == '.' || piece[digits] == ')') &&
            endsToken(digits + 1)) {
            return std::string(piece.substr(0, digits)) + "\\" + std::string(piece.substr(digits));
        }
    }
    if (afterListMarker && c == '[' && piece.size() >= 3 && piece[2] == ']' &&
        (piece[1] == ' ' || piece[1] == 'x' || piece[1] == 'X')) {
        return "\\" + std::string(piece);
    }
    return std::string(piece);
}

namespace {

/// Backslashes that would escape what follows and ampersands that would begin a reference.
std::string escapeBackslashesAndEntities(std::string_view text, std::string_view alsoEscape) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '\\' && (i + 1 >= text.size() || isASCIIPunctuation(text[i + 1]))) ||
            (c == '&' && beginsEntity(text, i)) || alsoEscape.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string linkDestination(std::string_view destination) {
    int depth = 0;
    bool balanced = true;
    bool needsBrackets = destination.empty() ? false : destination[0] == '<';
    for (std::size_t i = 0; i < destination.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(destination[i]);
        if (c == '\\' && i + 1 < destination.size() && isASCIIPunctuation(destination[i + 1])) {
            ++i;
        } else if (c <= ' ' || c == 0x7F) {
            needsBrackets = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            balanced = false;
        }
    }
    if (depth != 0) {
        balanced = false;
    }
    if (needsBrackets) {
        return "<" + escapeBackslashesAndEntities(destination, "<>") + ">";
    }
    return escapeBackslashesAndEntities(destination, balanced ? "" : "()");
}

bool isPlainDestination(std::string_view destination) {
    for (const char c : destination) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || c == '\\' || c == '&' || c == '(' || c == ')' || c == '<' || c == '>') {
            return false;
        }
    }
    return true;
}

std::string linkTitle(std::string_view title) { return "\"" + escapeBackslashesAndEntities(title, "\"") + "\""; }

std::string infoString(std::string_view info) { return escapeBackslashesAndEntities(info, ""); }

bool isAutolinkDestination(std::string_view destination) {
    std::size_t colon = destination.find(':');
    if (colon == std::string_view::npos || colon < 2 || colon > 32 || !isLetter(destination[0])) {
        return false;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = destination[i];
        if (!isAlphanumeric(c) && c != '+' && c != '.' && c != '-') return false;
    }
    for (char c : destination.substr(colon + 1)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F || c == '<' || c == '>' || c == '&' || c == '\\') return false;
    }
    return true;
}

bool isEmailAutolinkAddress(std::string_view address) {
    const std::size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos) {
        return false;
    }
    constexpr std::string_view localPunctuation = ".!#$%&'*+/=?^_`{|}~-";
    for (char c : address.substr(0, at)) {
        if (!isAlphanumeric(c) && localPunctuation.find(c) == std::string_view::npos) return false;
    }
    // Labels of letters, digits and inner hyphens, at most 63 characters, between full stops.
    std::string_view domain = address.substr(at + 1);
    while (true) {
        const std::size_t dot = domain.find('.');
        const std::string_view label = domain.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            if (!isAlphanumeric(c) && c != '-') return false;
        }
        if (dot == std::string_view::npos) return true;
        domain = domain.substr(dot + 1);
    }
}

std::string codeSpan(std::string_view code, bool inTableCell, std::size_t shortestFence) {
    std::vector<bool> runLengths;
    for (std::size_t i = 0; i < code.size();) {
        if (code[i] != '`') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && code[end] == '`') ++end;
        if (runLengths.size() <= end - i) runLengths.resize(end - i + 1, false);
        runLengths[end - i] = true;
        i = end;
    }
    std::size_t length = std::max<std::size_t>(1, shortestFence);
    while (length < runLengths.size() && runLengths[length]) ++length;
    const std::string fence(length, '`');
    const bool allSpaces = code.find_first_not_of(' ') == std::string_view::npos;
    const bool pad = !code.empty() && (code.front() == '`' || code.back() == '`' ||
                                       (!allSpaces && code.front() == ' ' && code.back() == ' '));
    std::string body;
    if (inTableCell) {
        for (char c : code) {
            if (c == '|') body += '\\';
            body += c;
        }
    } else {
        body = std::string(code);
    }
    return pad ? fence + " " + body + " " + fence : fence + body + fence;
}

std::string codeFence(std::string_view code, std::string_view info) {
    const char c = info.find('`') == std::string_view::npos ? '`' : '~';
    std::size_t longest = 0;
    for (std::size_t i = 0; i < code.size();) {
        if (code[i] != c) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && code[end] == c) ++end;
        longest = std::max(longest, end - i);
        i = end;
    }
    return std::string(std::max<std::size_t>(3, longest + 1), c);
}

}  // namespace markdown::escaping
