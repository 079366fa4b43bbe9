/*
 * Parses UTF-8 text into a json5::Value tree with a recursive-descent Reader that moves a byte
 * position through the text, decoding one code point at a time. document() skips white space and
 * comments, reads one value, and requires that only white space and comments follow. readValue
 * dispatches on the first character to objects, arrays, strings, keywords or numbers; objects and
 * arrays recurse with a depth that enter() bounds. Every error goes through failAt, which turns
 * the byte position into a line and byte column and throws ParseError, so no partial value is
 * returned.
 */
#include "Markdown/Infrastructure/Internal/JSON5.h"

#include "Markdown/Infrastructure/Unicode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace markdown::json5 {

// Searches from the last member backward so the later of two equal keys wins; a value that is not
// an object gives null rather than an error.
const Value* Value::member(std::string_view key) const {
    const Object* members = object();
    if (!members) {
        return nullptr;
    }
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
        if (it->key == key) {
            return &it->value;
        }
    }
    return nullptr;
}

// Keeps line, column and bare reason beside the composed message so they stay available one by
// one.
ParseError::ParseError(std::size_t line, std::size_t column, const std::string& reason)
    : std::runtime_error("JSON5 line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason),
      line_(line),
      column_(column),
      reason_(reason) {}

namespace {

// Besides LF and CR, these two count as line terminators: they end a // comment and may follow a
// backslash in a string as a line continuation.
constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;

bool isLineTerminator(char32_t c) { return c == '\n' || c == '\r' || c == kLineSeparator || c == kParagraphSeparator; }

// White space also takes U+00A0, U+FEFF, all four line terminators and any Unicode space
// separator.
bool isWhiteSpace(char32_t c) {
    return c == '\t' || c == '\v' || c == '\f' || c == ' ' || c == 0xA0 || c == 0xFEFF || isLineTerminator(c) ||
           unicode::isSpaceSeparator(c);
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

std::optional<unsigned> hexDigit(char32_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

/// How a character is named in an error: printable ASCII between quotes, anything else as U+XXXX.
std::string characterName(char32_t c) {
    // Covers '!' to '~'. A space, control or non-ASCII code point would be unreadable between
    // quotes, so it is written as U+0020 and the like.
    if (c >= 0x21 && c < 0x7F) {
        return std::string("'") + static_cast<char>(c) + "'";
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Holds only the text and a byte position. Each read method starts at the position and leaves it
// just past what it read; any error throws. parse() makes one Reader per call.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Value document() {
        skipSpace();
        if (atEnd()) {
            fail("expected a value, found the end of the text");
        }
        // The top level is depth 0, so the outermost object or array is depth 1.
        Value value = readValue(0);
        skipSpace();
        if (!atEnd()) {
            // Text after a complete value fails here; e.g. "1 2" fails at the '2'.
            fail("unexpected " + characterName(peek()) + " after the value");
        }
        return value;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;

    bool atEnd() const { return position_ >= text_.size(); }

    /// The code point at the position; ill-formed UTF-8 is an error. Nothing at the end.
    std::optional<unicode::DecodedCodePoint> decodeAt(std::size_t position) const {
        if (position >= text_.size()) {
            return std::nullopt;
        }
        auto decoded = unicode::decodeFirstCodePoint(text_.substr(position));
        if (!decoded) {
            failAt(position, "ill-formed UTF-8");
        }
        return decoded;
    }
    /// The code point at the position, or 0 at the end (a NUL inside the text is read as such
    /// only where it is allowed: in strings and comments, which check atEnd first).
    char32_t peek() const {
        auto decoded = decodeAt(position_);
        return decoded ? decoded->value : 0;
    }
    char32_t peekAfter() const {
        auto current = decodeAt(position_);
        if (!current) {
            return 0;
        }
        auto next = decodeAt(position_ + current->length);
        return next ? next->value : 0;
    }
    // Must not be called at the end: the decoded value is dereferenced without a check.
    char32_t advance() {
        auto decoded = decodeAt(position_);
        position_ += decoded->length;
        return decoded->value;
    }
    // Compares raw bytes and moves only on a match. substr clips at the end, so a literal running
    // past the text does not match.
    bool consume(std::string_view literal) {
        if (text_.substr(position_, literal.size()) == literal) {
            position_ += literal.size();
            return true;
        }
        return false;
    }

    [[noreturn]] void fail(const std::string& reason) const { failAt(position_, reason); }
    [[noreturn]] void failAt(std::size_t position, const std::string& reason) const {
        std::size_t line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < position && i < text_.size(); ++i) {
            const bool crlf = text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n';
            if (text_[i] == '\n' || (text_[i] == '\r' && !crlf)) {
                ++line;
                lineStart = i + 1;
            }
        }
        throw ParseError(line, position - lineStart + 1, reason);
    }

    // Loops because white space and comments may alternate any number of times. A // comment stops
    // before its line terminator, which the next round takes as white space.
    void skipSpace() {
        while (!atEnd()) {
            const char32_t c = peek();
            if (isWhiteSpace(c)) {
                advance();
            } else if (c == '/' && peekAfter() == '/') {
                while (!atEnd() && !isLineTerminator(peek())) {
                    advance();
                }
            } else if (c == '/' && peekAfter() == '*') {
                const std::size_t start = position_;
                const std::size_t end = text_.find("*/", position_ + 2);
                if (end == std::string_view::npos) {
                    failAt(start, "unterminated comment");
                }
                // The comment's text must still be well-formed UTF-8.
                position_ += 2;
                while (position_ < end) {
                    advance();
                }
                position_ = end + 2;
            } else {
                return;
            }
        }
    }

    // Only objects and arrays add to the depth; strings, keywords and numbers are leaves.
    Value readValue(std::size_t depth) {
        const char32_t c = peek();
        switch (c) {
            case '{': return readObject(depth + 1);
            case '[': return readArray(depth + 1);
            case '"':
            case '\'': return Value(readString());
            default: break;
        }
        if (consume("null")) {
            return Value();
        }
        if (consume("true")) {
            return Value(true);
        }
        if (consume("false")) {
            return Value(false);
        }
        // Allows a leading '+' or '.', and 'I' or 'N' for Infinity and NaN, beyond plain JSON.
        // readNumber decides whether what follows is well formed.
        if (isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'I' || c == 'N') {
            return Value(readNumber());
        }
        // fail never returns, so no value is needed after it.
        fail(atEnd() ? "expected a value, found the end of the text" : "unexpected " + characterName(c));
    }

    // Depth counts open objects and arrays: 512 nested '[' pass and the 513th fails. This bounds
    // the recursion of readValue.
    void enter(std::size_t depth) const {
        if (depth > kMaximumNesting) {
            fail("arrays and objects nested more than " + std::to_string(kMaximumNesting) + " deep");
        }
    }

    // Trailing commas are allowed: after ',' the loop checks for '}' again before reading a key,
    // so {a:1,} ends cleanly. {a:1 b:2} fails at 'b', and {,} fails as a missing key.
    Value readObject(std::size_t depth) {
        enter(depth);
        advance();  // {
        Value::Object members;
        skipSpace();
        // At the end peek gives 0, which is not '}', so the loop is entered and reports the
        // unterminated object.
        while (peek() != '}') {
            if (atEnd()) {
                fail("unterminated object");
            }
            std::string key = readKey();
            skipSpace();
            if (peek() != ':') {
                fail("expected ':' after the key");
            }
            advance();
            skipSpace();
            // Duplicate keys are all kept in order; member() later picks the last one.
            members.push_back(Member{std::move(key), readValue(depth)});
            skipSpace();
            if (peek() == ',') {
                advance();
                skipSpace();
            } else if (peek() != '}') {
                fail(atEnd() ? "unterminated object" : "expected ',' or '}' after a member");
            }
        }
        // Consumes the '}' that ended the loop.
        advance();  // }
        return Value(std::move(members));
    }

    // Works like readObject: [1,] ends cleanly, while [1,,2] fails in readValue at the second ','.
    Value readArray(std::size_t depth) {
        enter(depth);
        advance();  // [
        Value::Array elements;
        skipSpace();
        while (peek() != ']') {
            if (atEnd()) {
                fail("unterminated array");
            }
            elements.push_back(readValue(depth));
            skipSpace();
            if (peek() == ',') {
                advance();
                skipSpace();
            } else if (peek() != ']') {
                fail(atEnd() ? "unterminated array" : "expected ',' or ']' after an element");
            }
        }
        advance();  // ]
        return Value(std::move(elements));
    }

    std::string readKey() {
        const char32_t c = peek();
        if (c == '"' || c == '\'') {
            return readString();
        }
        if (!isIdentifierStart(c)) {
            fail("expected a key, found " + characterName(c));
        }
        std::string key;
        do {
            const std::size_t start = position_;
            const char32_t character = advance();
            if (character == '\\') {
                if (!consume("u")) {
                    failAt(start, "only \\u escapes may stand in an identifier");
                }
                const char32_t escaped = readHexDigits(4);
                // The first character must be an identifier start and later ones identifier parts.
                // The key is empty only before the first character, since each earlier one
                // appended bytes.
                const bool allowed =
                    key.empty() ? isIdentifierStartCodePoint(escaped) : isIdentifierPartCodePoint(escaped);
                if (!allowed) {
                    failAt(start, "the escape " + characterName(escaped) + " cannot stand in an identifier");
                }
                unicode::appendUTF8(key, escaped);
            } else {
                // Raw characters are copied as their source bytes, not re-encoded.
                key.append(text_.substr(start, position_ - start));
            }
        } while (!atEnd() && isIdentifierPart(peek()));
        return key;
    }

    static bool isIdentifierStartCodePoint(char32_t c) { return c == '$' || c == '_' || unicode::isIdentifierStart(c); }
    static bool isIdentifierPartCodePoint(char32_t c) {
        return isIdentifierStartCodePoint(c) || c == 0x200C || c == 0x200D || unicode::isIdentifierPart(c);
    }
    static bool isIdentifierStart(char32_t c) { return c == '\\' || isIdentifierStartCodePoint(c); }
    static bool isIdentifierPart(char32_t c) { return c == '\\' || isIdentifierPartCodePoint(c); }

    // Reads exactly `count` digits, most significant first; e.g. "00e9" gives 0xE9, which is 233.
    // A non-hex character or the end before `count` digits fails.
    char32_t readHexDigits(int count) {
        char32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::optional<unsigned> digit = atEnd() ? std::nullopt : hexDigit(peek());
            if (!digit) {
                fail("expected " + std::to_string(count) + " hexadecimal digits");
            }
            advance();
            value = value * 16 + *digit;
        }
        return value;
    }

    // The closing quote must match the opening one, so the other quote may stand unescaped, as in
    // 'say "hi"'. Unescaped text is copied byte for byte; escapes go through readEscape.
    std::string readString() {
        const std::size_t start = position_;
        const char32_t quote = advance();
        std::string result;
        for (;;) {
            if (atEnd()) {
                // Reported at the opening quote, since that is what is left open.
                failAt(start, "unterminated string");
            }
            const std::size_t characterStart = position_;
            const char32_t c = advance();
            if (c == quote) {
                return result;
            }
            // Only a raw LF or CR is refused; U+2028 and U+2029 may stand unescaped in a string.
            if (c == '\n' || c == '\r') {
                failAt(characterStart, "a line break in a string must be escaped with a backslash");
            }
            if (c != '\\') {
                result.append(text_.substr(characterStart, position_ - characterStart));
                continue;
            }
            // A backslash as the last byte leaves nothing to escape.
            if (atEnd()) {
                failAt(start, "unterminated string");
            }
            readEscape(result);
        }
    }

    /// The character after a backslash, appended to `result` as what it stands for.
    void readEscape(std::string& result) {
        // The backslash is one byte, so it lies just before the position.
        const std::size_t escapeStart = position_ - 1;
        const char32_t c = advance();
        switch (c) {
            case 'b': result += '\b'; return;
            case 'f': result += '\f'; return;
            case 'n': result += '\n'; return;
            case 'r': result += '\r'; return;
            case 't': result += '\t'; return;
            case 'v': result += '\v'; return;
            case '0':
                // A digit after \0 is refused, so "\01" fails instead of being read as a longer
                // number.
                if (!atEnd() && isDigit(peek())) {
                    failAt(escapeStart, "\\0 must not be followed by a digit");
                }
                result += '\0';
                return;
            // \x gives a code point from 0 to 0xFF, written as UTF-8, so \xE9 becomes two bytes.
            case 'x': unicode::appendUTF8(result, readHexDigits(2)); return;
            case 'u': {
                char32_t unit = readHexDigits(4);
                if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(position_, 2) == "\\u") {
                    const std::size_t low = position_;
                    position_ += 2;
                    const char32_t next = readHexDigits(4);
                    if (next >= 0xDC00 && next <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                    } else {
                        // Rewinds to the second backslash so the next round of readString reads it
                        // as an escape of its own.
                        position_ = low;
                    }
                }
                // A lone surrogate has no UTF-8 form: it becomes U+FFFD.
                unicode::appendUTF8(result, unit);
                return;
            }
            // An escaped CR LF is one line continuation, so the LF goes with it.
            case '\r': consume("\n"); return;
            case '\n':
            case kLineSeparator:
            case kParagraphSeparator: return;  // a line continuation stands for nothing
            default: break;
        }
        // \1 to \9 are refused. Any other character escapes to itself, so \q gives q and \' gives
        // '.
        if (isDigit(c)) {
            failAt(escapeStart, "the escape \\" + std::string(1, static_cast<char>(c)) + " is not allowed");
        }
        unicode::appendUTF8(result, c);
    }

    // The sign applies to every form, e.g. -Infinity, +NaN and -0x10 (which is -16). Hex digits
    // build up in a double, so very long hex numbers round rather than wrap.
    double readNumber() {
        const std::size_t start = position_;
        double sign = 1;
        if (peek() == '+' || peek() == '-') {
            sign = advance() == '-' ? -1 : 1;
        }
        double magnitude = 0;
        if (consume("Infinity")) {
            magnitude = std::numeric_limits<double>::infinity();
        } else if (consume("NaN")) {
            magnitude = std::numeric_limits<double>::quiet_NaN();
        } else if (text_.substr(position_, 2) == "0x" || text_.substr(position_, 2) == "0X") {
            position_ += 2;
            if (atEnd() || !hexDigit(peek())) {
                failAt(start, "a hexadecimal number needs digits after 0x");
            }
            while (!atEnd() && hexDigit(peek())) {
                magnitude = magnitude * 16 + *hexDigit(advance());
            }
        } else {
            magnitude = readDecimal(start);
        }
        if (!atEnd()) {
            const char32_t next = peek();
            // A number must not run into a digit or an identifier character, so "12abc" and "0x1G"
            // fail here. "1.5.2" passes here and fails later at the second '.'.
            if (isDigit(next) || isIdentifierStart(next)) {
                fail("unexpected " + characterName(next) + " after a number");
            }
        }
        return sign * magnitude;
    }

    // Collects integer, fraction and exponent digits into a string std::from_chars accepts. It
    // supplies the 0 that ".5" lacks, and "5." keeps no fraction and reads as 5.
    double readDecimal(std::size_t start) {
        // Digits are ASCII, so the position moves byte by byte without decoding.
        auto digits = [this] {
            const std::size_t from = position_;
            while (!atEnd() && isDigit(peek())) {
                ++position_;
            }
            return text_.substr(from, position_ - from);
        };
        const std::string_view integer = digits();
        // A leading zero is refused before more digits, as in "007", but allowed alone, as in "0"
        // and "0.5".
        if (integer.size() > 1 && integer[0] == '0') {
            failAt(start, "a number must not begin with the digit 0 followed by more digits");
        }
        std::string_view fraction;
        if (peek() == '.' && !atEnd()) {
            ++position_;
            fraction = digits();
        }
        // A lone "." or a sign alone has no digits and fails here.
        if (integer.empty() && fraction.empty()) {
            failAt(start, "a number needs at least one digit");
        }
        std::string normalized(integer.empty() ? std::string_view("0") : integer);
        if (!fraction.empty()) {
            normalized += '.';
            normalized += fraction;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++position_;
            normalized += 'e';
            if (!atEnd() && (peek() == '+' || peek() == '-')) {
                normalized += static_cast<char>(advance());
            }
            const std::string_view exponent = digits();
            if (exponent.empty()) {
                failAt(start, "an exponent needs digits");
            }
            normalized += exponent;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
        // When from_chars reports out of range, an exponent with "e-" gives 0 and any other gives
        // infinity, e.g. "1e400". readNumber applies the sign afterwards.
        if (error == std::errc::result_out_of_range) {
            // Too large gives infinity, too small gives zero, as in ECMAScript.
            const bool negativeExponent = normalized.find("e-") != std::string::npos;
            return negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
        }
        (void)end;
        return value;
    }
};

}  // namespace

// The Value owns copies of all strings, so the text need only live for the call.
Value parse(std::string_view text) { return Reader(text).document(); }

}  // namespace markdown::json5
