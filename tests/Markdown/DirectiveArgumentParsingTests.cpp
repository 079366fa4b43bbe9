/*
 * Tests for DirectiveArgumentText::parseNameValueArguments, which splits argument text into
 * name-value pairs with name and value ranges and appends parse errors to a caller's vector. The
 * describe helpers turn arguments and errors into single strings, so each table case compares two
 * strings. located wraps a text as one segment with a range from column 1. The cases cover
 * separators, bare values, quoting, escapes, canonical-equivalent duplicates, segments spanning
 * several lines, parsed documents, long lists and an out-of-range parse index.
 */
#include "Markdown/Markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace markdown {
namespace {

using Segment = DirectiveArgumentText::LineSegment;
using ParseError = DirectiveArgumentText::ParseError;

// An absent range is shown as "-", so a bare value prints as "[-]" for its empty name.
std::string rangeText(const std::optional<SourceRange>& range) {
    return range ? range->diagnosticDescription(false) : "-";
}

/// "name[range]=value[range]" with a trailing "," when the argument had one, joined by " ; ".
std::string describe(const std::vector<DirectiveArgument>& arguments) {
    std::string text;
    for (const DirectiveArgument& argument : arguments) {
        text += (text.empty() ? "" : " ; ") + argument.name + "[" + rangeText(argument.nameRange) +
                "]=" + argument.value + "[" + rangeText(argument.valueRange) + "]" +
                (argument.hasTrailingComma ? "," : "");
    }
    return text;
}

// Each error variant has a fixed form, for example "missing ',' at 1:5" or "duplicate 'a' at 1:1
// and 1:7".
std::string describe(const std::vector<ParseError>& errors) {
    std::string text;
    for (const ParseError& error : errors) {
        text += text.empty() ? "" : " ; ";
        if (const auto* duplicate = std::get_if<ParseError::DuplicateArgument>(&error.error)) {
            text += "duplicate '" + duplicate->name + "' at " + duplicate->firstLocation.description() + " and " +
                    duplicate->duplicateLocation.description();
        } else if (const auto* missing = std::get_if<ParseError::MissingExpectedCharacter>(&error.error)) {
            text += std::string("missing '") + missing->character + "' at " + missing->location.description();
        } else if (const auto* unexpected = std::get_if<ParseError::UnexpectedCharacter>(&error.error)) {
            text += std::string("unexpected '") + unexpected->character + "' at " + unexpected->location.description();
        }
    }
    return text;
}

/// A segment holding `text` from its start, on line `line` from column 1.
Segment located(std::string text, int64_t line = 1) {
    // The end column is one past the last byte, so "a: 1" (4 bytes) spans 1:1 to 1:5.
    const auto end = static_cast<int64_t>(text.size()) + 1;
    // Parse index 0 starts parsing at the first byte of the text.
    return Segment(std::move(text), 0, SourceRange({line, 1}, {line, end}));
}

// One input text with its expected describe() output for the arguments and for the errors.
struct Case {
    std::string text;
    std::string arguments;
    std::string errors;
};

// For "a: 1, b: 2", the name a is at 1:1-1:2 and the value 1 at 1:4-1:5. The comma marks a's
// trailing comma. A space before the colon, as in "a : 1", reports missing ':' at 1:2 and yields
// no argument.
TEST(DirectiveArgumentParsing, ArgumentTextsGiveTheirPairsAndErrors) {
    const std::vector<Case> cases{
        {"a: 1, b: 2", "a[1:1-1:2]=1[1:4-1:5], ; b[1:7-1:8]=2[1:10-1:11]", ""},
        {"a: 1, b: 2,", "a[1:1-1:2]=1[1:4-1:5], ; b[1:7-1:8]=2[1:10-1:11],", ""},
        {"x", "[-]=x[1:1-1:2]", ""},
        {"x, y: 1", "[-]=x[1:1-1:2], ; y[1:4-1:5]=1[1:7-1:8]", ""},
        // A bare value only comes first on its line.
        {"a: 1, x", "a[1:1-1:2]=1[1:4-1:5],", "missing ':' at 1:8"},
        {"x y", "x[1:1-1:2]=y[1:3-1:4]", "missing ':' at 1:2"},
        {"a: 1 b: 2", "a[1:1-1:2]=1[1:4-1:5] ; b[1:6-1:7]=2[1:9-1:10]", "missing ',' at 1:5"},
        {"a : 1", "", "missing ':' at 1:2"},
        {"a: 1,, b: 2", "a[1:1-1:2]=1[1:4-1:5],", "unexpected ',' at 1:7"},
        {", a: 1", "", "unexpected ',' at 1:2"},
        {"a:", "", ""},
        // Skipping stops before a comma, which the next pass finds unexpected.
        {": x, b: 1", "", "unexpected ',' at 1:5"},
        {"a: 1, a: 2", "a[1:1-1:2]=1[1:4-1:5], ; a[1:7-1:8]=2[1:10-1:11]", "duplicate 'a' at 1:1 and 1:7"},
        // Names are compared by canonical equivalence; a duplicate points at the first of its name.
        {"\u00E9: 1, e\u0301: 2, \u00E9: 3",
         "\u00E9[1:1-1:3]=1[1:5-1:6], ; e\u0301[1:8-1:11]=2[1:13-1:14], ; \u00E9[1:16-1:18]=3[1:20-1:21]",
         "duplicate 'e\u0301' at 1:1 and 1:8 ; duplicate '\u00E9' at 1:1 and 1:16"},
        {"a: \"x, y: z\"", "a[1:1-1:2]=x, y: z[1:5-1:12]", ""},
        {"a: \"\"", "a[1:1-1:2]=[1:5]", ""},
        {"\"long name\": 1", "long name[1:2-1:11]=1[1:14-1:15]", ""},
        {"a: \"x", "a[1:1-1:2]=x[1:5-1:6]", "missing '\"' at 1:6"},
        {"a: \"x\\\"y\"", "a[1:1-1:2]=x\\\"y[1:5-1:9]", ""},
        {"a: x\\,y", "a[1:1-1:2]=x\\,y[1:4-1:8]", ""},
        {"a: x\ty", "a[1:1-1:2]=x\ty[1:4-1:7]", ""},
        // The closing token of a quoted value takes the escaped comma after it.
        {"a: \"x\"\\, b: 1", "a[1:1-1:2]=x[1:5-1:6] ; b[1:10-1:11]=1[1:13-1:14]", "missing ',' at 1:6"},
        // One segment is one line, line feeds and all.
        {"a: 1\nb: 2", "a[1:1-1:2]=1\nb[1:4-1:7]", ""},
        {"", "", ""},
        {" \t ", "", ""},
        // Byte columns.
        {"\u00FCber: \u00E9t\u00E9", "\u00FCber[1:1-1:6]=\u00E9t\u00E9[1:8-1:13]", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        std::vector<ParseError> errors;
        const std::vector<DirectiveArgument> arguments =
            DirectiveArgumentText(std::vector<Segment>{located(test.text)}).parseNameValueArguments(errors);
        EXPECT_EQ(describe(arguments), test.arguments);
        EXPECT_EQ(describe(errors), test.errors);
    }
}

// Without ranges no errors are reported even for inputs that give errors when located. The
// arguments still equal the located ones once their ranges are cleared.
TEST(DirectiveArgumentParsing, SegmentsWithoutRangesGiveTheSameArgumentsWithoutLocations) {
    for (const std::string text : {"a: 1 b: 2, a: 3", "a : 1", "a: 1,, b", "a: \"x"}) {
        SCOPED_TRACE(text);
        std::vector<ParseError> errors;
        const std::vector<DirectiveArgument> arguments = DirectiveArgumentText(text).parseNameValueArguments(errors);
        EXPECT_TRUE(errors.empty());
        std::vector<ParseError> locatedErrors;
        std::vector<DirectiveArgument> expected =
            DirectiveArgumentText(std::vector<Segment>{located(text)}).parseNameValueArguments(locatedErrors);
        for (DirectiveArgument& argument : expected) {
            argument.nameRange.reset();
            argument.valueRange.reset();
        }
        EXPECT_EQ(arguments, expected);
    }
}

TEST(DirectiveArgumentParsing, ArgumentsRunAcrossSegments) {
    // The vector starts with one error, to show that parsing appends rather than clears.
    std::vector<ParseError> errors{ParseError{ParseError::UnexpectedCharacter{',', {9, 9}}}};
    const DirectiveArgumentText bare(std::vector<Segment>{located("x", 1), located("y", 2)});
    EXPECT_EQ(describe(bare.parseNameValueArguments(errors)), "[-]=x[1:1-1:2] ; [-]=y[2:1-2:2]");
    // Earlier errors stay; bare values have no name to be duplicates of.
    EXPECT_EQ(describe(errors), "unexpected ',' at 9:9 ; missing ',' at 1:2");

    errors.clear();
    const DirectiveArgumentText named(std::vector<Segment>{located("a: 1, b: \"x", 1), located("a: 2", 2)});
    EXPECT_EQ(describe(named.parseNameValueArguments(errors)),
              "a[1:1-1:2]=1[1:4-1:5], ; b[1:7-1:8]=x[1:11-1:12] ; a[2:1-2:2]=2[2:4-2:5]");
    EXPECT_EQ(describe(errors), "missing '\"' at 1:12 ; duplicate 'a' at 1:1 and 2:1 ; missing ',' at 1:12");
    // A default text yields no arguments, and the errors argument can be omitted.
    EXPECT_TRUE(DirectiveArgumentText().parseNameValueArguments().empty());
}

TEST(DirectiveArgumentParsing, ParsedDirectivesReportInputColumns) {
    // The two-space indent puts 'a' at 3:8, after "  @Row(". On the next line, 'b' sits at 4:6 and
    // the quoted "two" at 4:10-4:13.
    const Document document = Document::parsing("Intro\n\n  @Row(a: 1,\n     b: \"two\") {\n  }\n", std::nullopt,
                                                ParseOptions::parseBlockDirectives);
    // Child 0 is the "Intro" paragraph, so the directive is child 1.
    const OptionalNode<BlockDirective> row = document.child(1)->as<BlockDirective>();
    ASSERT_TRUE(row.has_value());
    std::vector<ParseError> errors;
    EXPECT_EQ(describe(row->argumentText().parseNameValueArguments(errors)),
              "a[3:8-3:9]=1[3:11-3:12], ; b[4:6-4:7]=two[4:10-4:13]");
    EXPECT_TRUE(errors.empty());
}

// Shapes that once took time quadratic in their size, at a size that used to take seconds.
TEST(DirectiveArgumentParsing, LongArgumentListsTakeLinearTime) {
    // Each of the 40000 arguments takes one line in lines and ", " in oneLine. oneLine ends with a
    // second "a0", which adds one argument and one duplicate.
    constexpr int kArguments = 40000;
    std::string lines = "@Many(";
    std::string oneLine = "@Many(";
    for (int i = 0; i < kArguments; ++i) {
        lines += "a" + std::to_string(i) + ": 1,\n";
        oneLine += "a" + std::to_string(i) + ": 1, ";
    }
    lines += ") {\n}\n";
    oneLine += "a0: 2)\n";
    const auto parsed = [](const std::string& text, std::vector<ParseError>& errors) {
        const Document document = Document::parsing(text, std::nullopt, ParseOptions::parseBlockDirectives);
        return document.child(0)->as<BlockDirective>()->argumentText().parseNameValueArguments(errors);
    };
    std::vector<ParseError> errors;
    // errors is not cleared between the two calls, so the first call must add nothing for the
    // final string to hold only the duplicate.
    EXPECT_EQ(parsed(lines, errors).size(), std::size_t{kArguments});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(parsed(oneLine, errors).size(), kArguments + 1u);
    // The second a0 starts seven bytes before the end of "a0: 2)\n", so its 1-based column is size
    // minus 6. The first a0 is at column 7, after "@Many(".
    EXPECT_EQ(describe(errors), "duplicate 'a0' at 1:7 and 1:" + std::to_string(oneLine.size() - 6));
}

TEST(DirectiveArgumentParsingDeathTest, AParseIndexPastTheTextStops) {
    // Parse index 3 lies past the end of the two-byte text "ab", and parsing dies with a message
    // naming the parse index.
    const DirectiveArgumentText text(std::vector<Segment>{Segment("ab", 3)});
    EXPECT_DEATH(text.parseNameValueArguments(), "parse index");
}

}  // namespace
}  // namespace markdown
