// The JSON5 reader against the forms of the JSON5 grammar: every accepted form read to the value it
// denotes, every refused one with its error.
#include "Markdown/Infrastructure/Internal/JSON5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace markdown::json5 {
namespace {

/// A compact canonical form: strings in double quotes with \" \\ and \uXXXX for control
/// characters, numbers with %.17g, members as key:value.
std::string canonical(const Value& value) {
    // Printer is handed to std::visit over value.storage(), so it needs one call operator for each
    // alternative the storage can hold. Arrays and objects recurse through canonical, so nesting
    // of any depth prints in one pass.
    struct Printer {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        // The NaN test comes first, so the sign of a NaN is dropped: "-NaN" reads to a NaN and
        // prints as plain "NaN". Both NaN and the infinities get JSON5 spellings instead of what
        // printf would give for them.
        std::string operator()(double d) const {
            if (std::isnan(d)) {
                return "NaN";
            }
            if (std::isinf(d)) {
                return d < 0 ? "-Infinity" : "Infinity";
            }
            // %.17g keeps enough digits to show the exact double that was read. For example,
            // 1.5E-2 prints as 0.014999999999999999 and .3 as 0.29999999999999999. Whole numbers
            // with fewer than 17 digits print with no exponent, so 1e3 gives "1000".
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.17g", d);
            return buffer;
        }
        std::string operator()(const std::string& s) const { return quote(s); }
        std::string operator()(const Value::Array& array) const {
            std::string out = "[";
            for (std::size_t i = 0; i < array.size(); ++i) {
                // The comma goes before every element but the first, so there are no spaces and no
                // trailing comma, as in "[1,2]".
                out += (i ? "," : "") + canonical(array[i]);
            }
            return out + "]";
        }
        std::string operator()(const Value::Object& object) const {
            std::string out = "{";
            for (std::size_t i = 0; i < object.size(); ++i) {
                // Members print in stored order, and duplicate keys are not merged. That lets "{a:
                // 1, a: 2}" show both members.
                out += (i ? "," : "") + quote(object[i].key) + ":" + canonical(object[i].value);
            }
            return out + "}";
        }
        static std::string quote(const std::string& s) {
            std::string out = "\"";
            // Reading each byte as unsigned char keeps UTF-8 bytes of 0x80 and above from counting
            // as control bytes when char is signed. They are copied through unchanged.
            for (unsigned char c : s) {
                if (c == '"' || c == '\\') {
                    out += '\\';
                    out += static_cast<char>(c);
                } else if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
            }
            return out + "\"";
        }
    };
    // The Printer is built fresh for each value; it keeps no state between calls.
    return std::visit(Printer{}, value.storage());
}

// Pairs a JSON5 text with the canonical form its parsed value must print as.
struct Accepted {
    const char* document;
    const char* value;
};

TEST(JSON5, ReadsEveryFormOfTheGrammar) {
    const Accepted cases[] = {
        // Literals and white space, comments around and between tokens.
        {"null", "null"},
        {"true", "true"},
        {" \t\v\f\r\n\u00A0\uFEFF\u2028\u2029\u2003false ", "false"},
        {"// comment\n1 /* block\n comment */", "1"},
        {"[1,/**/2]", "[1,2]"},
        {"1 // to the end", "1"},
        // Objects: identifier, quoted and escaped keys, trailing commas, nesting, reserved words.
        {"{}", "{}"},
        {"{a: 1}", "{\"a\":1}"},
        {"{ a : 1 , }", "{\"a\":1}"},
        {"{'a': 1, \"b\": 2}", "{\"a\":1,\"b\":2}"},
        {"{$_a1: 1, _: 2, $: 3}", "{\"$_a1\":1,\"_\":2,\"$\":3}"},
        {"{ünïcödé: 1, 漢字: 2, ab\u200Cc: 3}", "{\"ünïcödé\":1,\"漢字\":2,\"ab\u200Cc\":3}"},
        {"{\\u0061b: 1}", "{\"ab\":1}"},
        {"{while: 1, null: 2, true: 3}", "{\"while\":1,\"null\":2,\"true\":3}"},
        {"{a: {b: [1, {c: []}]}}", "{\"a\":{\"b\":[1,{\"c\":[]}]}}"},
        {"{a: 1, a: 2}", "{\"a\":1,\"a\":2}"},
        // Arrays.
        {"[]", "[]"},
        {"[1, 'two', [3,],]", "[1,\"two\",[3]]"},
        // Strings in both quotes with every escape.
        {"'it\"s'", "\"it\\\"s\""},
        {"\"it's\"", "\"it's\""},
        {"'\\'\\\"\\\\\\b\\f\\n\\r\\t\\v\\0'", "\"'\\\"\\\\\\u0008\\u000c\\u000a\\u000d\\u0009\\u000b\\u0000\""},
        {"'\\x41\\u00e9\\uD83D\\uDE00'", "\"Aé😀\""},
        {"'\\a\\c\\%'", "\"ac%\""},
        {"'line \\\ncontinued \\\r\nand \\\rso \\\u2028on'", "\"line continued and so on\""},
        {"'\u2028 and \u2029 stand as they are'", "\"\u2028 and \u2029 stand as they are\""},
        {"'\\uD800x'", "\"\uFFFDx\""},
        // Numbers.
        {"0", "0"},
        {"-0.5", "-0.5"},
        {"+1", "1"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e3", "1000"},
        {"1.5E-2", "0.014999999999999999"},
        {"2e+2", "200"},
        {"0x1F", "31"},
        {"-0XaB", "-171"},
        {"Infinity", "Infinity"},
        {"-Infinity", "-Infinity"},
        {"+Infinity", "Infinity"},
        {"NaN", "NaN"},
        {"-NaN", "NaN"},
        {"1e400", "Infinity"},
        {"[1,-2,+.3,4.e1]", "[1,-2,0.29999999999999999,40]"},
    };
    // SCOPED_TRACE labels every failure in this iteration with the document text.
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.document);
        // Catching ParseError turns a wrong refusal into a recorded failure carrying its message,
        // and the loop goes on to the remaining cases.
        try {
            EXPECT_EQ(canonical(parse(c.document)), c.value);
        } catch (const ParseError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// The expected error is the whole what() text, including the "JSON5 line L, column C: " prefix.
struct Refused {
    const char* document;
    const char* error;
};

TEST(JSON5, RefusesWhatTheGrammarDoesNotAllowWithAClearError) {
    // Columns are 1-based and count UTF-8 bytes. In "'é' x" the quote, the two bytes of é, the
    // quote and the space take five bytes, so x is at column 6. "  // only a comment" is 19 bytes
    // long, so its end is reported at column 20.
    const Refused cases[] = {
        {"", "JSON5 line 1, column 1: expected a value, found the end of the text"},
        {"  // only a comment", "JSON5 line 1, column 20: expected a value, found the end of the text"},
        {"undefined", "JSON5 line 1, column 1: unexpected 'u'"},
        {"nul", "JSON5 line 1, column 1: unexpected 'n'"},
        {"1 2", "JSON5 line 1, column 3: unexpected '2' after the value"},
        {"/* open", "JSON5 line 1, column 1: unterminated comment"},
        {"1 / 2", "JSON5 line 1, column 3: unexpected '/' after the value"},
        // Objects.
        {"{", "JSON5 line 1, column 2: unterminated object"},
        {"{a 1}", "JSON5 line 1, column 4: expected ':' after the key"},
        {"{a: 1 b: 2}", "JSON5 line 1, column 7: expected ',' or '}' after a member"},
        {"{a: 1,,}", "JSON5 line 1, column 7: expected a key, found ','"},
        {"{,}", "JSON5 line 1, column 2: expected a key, found ','"},
        {"{1a: 1}", "JSON5 line 1, column 2: expected a key, found '1'"},
        {"{a-b: 1}", "JSON5 line 1, column 3: expected ':' after the key"},
        {"{a:}", "JSON5 line 1, column 4: unexpected '}'"},
        {"{\\x61: 1}", "JSON5 line 1, column 2: only \\u escapes may stand in an identifier"},
        {"{\\u0031: 1}", "JSON5 line 1, column 2: the escape '1' cannot stand in an identifier"},
        // Arrays.
        {"[1", "JSON5 line 1, column 3: unterminated array"},
        {"[1 2]", "JSON5 line 1, column 4: expected ',' or ']' after an element"},
        {"[,]", "JSON5 line 1, column 2: unexpected ','"},
        {"[1,,]", "JSON5 line 1, column 4: unexpected ','"},
        // Strings.
        {"'open", "JSON5 line 1, column 1: unterminated string"},
        {"'a\\", "JSON5 line 1, column 1: unterminated string"},
        {"'a\nb'", "JSON5 line 1, column 3: a line break in a string must be escaped with a backslash"},
        {"\"a\rb\"", "JSON5 line 1, column 3: a line break in a string must be escaped with a backslash"},
        {"'\\1'", "JSON5 line 1, column 2: the escape \\1 is not allowed"},
        {"'\\01'", "JSON5 line 1, column 2: \\0 must not be followed by a digit"},
        {"'\\x4'", "JSON5 line 1, column 5: expected 2 hexadecimal digits"},
        {"'\\u12g4'", "JSON5 line 1, column 6: expected 4 hexadecimal digits"},
        // Numbers.
        {"01", "JSON5 line 1, column 1: a number must not begin with the digit 0 followed by more digits"},
        {".", "JSON5 line 1, column 1: a number needs at least one digit"},
        {"-", "JSON5 line 1, column 1: a number needs at least one digit"},
        {"1e", "JSON5 line 1, column 1: an exponent needs digits"},
        {"0x", "JSON5 line 1, column 1: a hexadecimal number needs digits after 0x"},
        {"0x1G", "JSON5 line 1, column 4: unexpected 'G' after a number"},
        {"1a", "JSON5 line 1, column 2: unexpected 'a' after a number"},
        {"Inf", "JSON5 line 1, column 1: a number needs at least one digit"},
        {"--1", "JSON5 line 1, column 1: a number needs at least one digit"},
        // Positions count lines and UTF-8 bytes.
        {"{\n  a: 1,\n  b 2\n}", "JSON5 line 3, column 5: expected ':' after the key"},
        {"'é' x", "JSON5 line 1, column 6: unexpected 'x' after the value"},
        // Ill-formed UTF-8.
        {"'\xC3'", "JSON5 line 1, column 2: ill-formed UTF-8"},
        {"/* \xFF */ 1", "JSON5 line 1, column 4: ill-formed UTF-8"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.document);
        try {
            // If the document is accepted, the failure message shows what it was read as.
            const Value value = parse(c.document);
            ADD_FAILURE() << "accepted as " << canonical(value);
        } catch (const ParseError& error) {
            // The comparison covers the whole message, so the position and the wording must both
            // match.
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
}

TEST(JSON5, RefusesNestingPastItsLimitWithoutRecursingFurther) {
    // The depth is far past the limit, so the error position shows where reading stopped.
    const std::string deep(100000, '[');
    try {
        parse(deep);
        ADD_FAILURE() << "accepted";
    } catch (const ParseError& error) {
        // The error must point at the first bracket past the limit, not at the end of the 100000
        // brackets.
        EXPECT_EQ(error.column(), kMaximumNesting + 1);
        EXPECT_EQ(error.reason(), "arrays and objects nested more than 512 deep");
    }
    // Exactly kMaximumNesting levels, opened and closed, must still parse, so the limit itself is
    // allowed.
    std::string limit = std::string(kMaximumNesting, '[') + std::string(kMaximumNesting, ']');
    EXPECT_NO_THROW(parse(limit));
}

TEST(JSON5, MemberLooksUpTheLastMemberOfThatKey) {
    // The key class appears twice, to show which member member() picks.
    const Value value = parse("{class: 'a', size: 2, class: 'b'}");
    // member() returns a pointer. It is null for a missing key and for a value that is not an
    // object.
    ASSERT_NE(value.member("class"), nullptr);
    EXPECT_EQ(*value.member("class")->string(), "b");
    EXPECT_EQ(*value.member("size")->number(), 2);
    EXPECT_EQ(value.member("missing"), nullptr);
    // An array has no members, so any lookup on it gives null instead of an error.
    EXPECT_EQ(parse("[1]").member("class"), nullptr);
}

}  // namespace
}  // namespace markdown::json5
