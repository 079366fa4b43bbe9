/*
 * Tests the text-splitting layer under the block-directive parser. LazySplitLines cuts a text into
 * TrimmedLine values at every line-break kind. Its iterator can pass a run of lines whose first
 * non-blank byte is not a stop byte. TrimmedLine lexes characters while recording byte columns.
 * LineSequence must read back the same lines whether they were appended in one run or pushed one
 * at a time. The helpers lineTexts and passed turn the splitter's output into plain strings so
 * whole cases compare in one expectation.
 */
#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/LineSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace markdown {
namespace {

std::vector<std::string> lineTexts(std::string_view input) {
    // While collecting, this also checks that lines are numbered from 1 with no gaps and that each
    // starts unparsed at index 0.
    std::vector<std::string> texts;
    int64_t expectedNumber = 1;
    for (const TrimmedLine& line : LazySplitLines(input)) {
        EXPECT_EQ(line.lineNumber(), expectedNumber++);
        EXPECT_EQ(line.parseIndex(), 0u);
        texts.emplace_back(line.untrimmedText());
    }
    return texts;
}

TEST(LazySplitLines, CutsAtEveryLineBreakCharacter) {
    // Every break ends a line, so n breaks give n+1 lines: an empty text is one empty line, and a
    // trailing break leaves an empty last line. \r\n counts as a single break. U+2027 and the pair
    // U+00C2 U+0084 differ from the break sequences of U+2028 and U+0085 only in their last UTF-8
    // byte, so they must not split.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"a\u0085b", {"a", "b"}},
        {"a\u2028b\u2029c", {"a", "b", "c"}},
        {"caf\u00E9\ne\u0301", {"caf\u00E9", "e\u0301"}},
        {"a\u2027b\u00C2\u0084c", {"a\u2027b\u00C2\u0084c"}},  // near misses of the multi-byte breaks
        // Breaks of every kind in turn, each kind met again after the others.
        {"a\rb\nc\r\nd\u2028e\nf\u0085g\vh\fi\u2029j\rk\u0085l\u2028m\nn",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"}},
        {"\u2029\u2029\r\r\n", {"", "", "", "", ""}},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(lineTexts(input), expected);
    }
}

/// What passLinesUntil() passes from the start of `input`: "count lines [text] joined
/// first=n, then: next line" (the line the iterator stands at afterwards, or "end").
std::string passed(std::string_view input, std::string_view stops) {
    LazySplitLines::Iterator line(input, std::nullopt);
    // Each character of stops is a stop byte. A line stops the pass when its first byte after
    // spaces and tabs is one of them.
    const LazySplitLines::Iterator::PassedLines lines = line.passLinesUntil({stops});
    // The text is the original span with its breaks but without the break before the stopping
    // line. "joined" appears only when each of those breaks is a line feed. An absent first line
    // number prints as 0.
    std::string text = std::to_string(lines.count) + " lines [" + std::string(lines.text) + "]" +
                       (lines.joinedByLineFeeds ? " joined" : "") +
                       " first=" + std::to_string(lines.firstLineNumber.value_or(0)) + ", then: ";
    // Passing moves the iterator itself, so what it stands at afterwards is the first line not
    // passed.
    if (line == std::default_sentinel) {
        return text + "end";
    }
    const TrimmedLine next = *line;
    return text + std::string(next.untrimmedText()) + "@" + std::to_string(*next.lineNumber());
}

TEST(LazySplitLines, PassesTheLinesThatStartWithNoStop) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"a\nb\n@c\nd", "@", "2 lines [a\nb] joined first=1, then: @c@3"},
        {"@a\nb", "@", "0 lines [] joined first=1, then: @a@1"},
        // Spaces and tabs before the first byte do not count; blank lines pass.
        {"a\n\n  \t\n \t}b\nc", "@}", "3 lines [a\n\n  \t] joined first=1, then:  \t}b@4"},
        {"a\nb\nc", "@", "3 lines [a\nb\nc] joined first=1, then: end"},
        {"a\nb\n", "@", "3 lines [a\nb\n] joined first=1, then: end"},
        // Breaks other than a line feed are passed, and said.
        {"a\r\nb\u2028c\n`d", "`~", "3 lines [a\r\nb\u2028c] first=1, then: `d@4"},
        {"x\u00A0@\n~", "@~", "1 lines [x\u00A0@] joined first=1, then: ~@2"},
    };
    for (const auto& [input, stops, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(passed(input, stops), expected);
    }
    // Passing goes on from wherever the iterator stands, numbering on.
    LazySplitLines::Iterator line("@a\nb\nc\n@d", std::nullopt);
    ++line;
    const LazySplitLines::Iterator::PassedLines lines = line.passLinesUntil({"@"});
    EXPECT_EQ(lines.text, "b\nc");
    EXPECT_EQ(lines.firstLineNumber, 2);
    EXPECT_EQ((*line).lineNumber(), 4);
}

TEST(LazySplitLines, LinesCarryTheSource) {
    const SourceURL source("file:///tmp/doc.md");
    // Each line carries the source given to LazySplitLines in its location.
    for (const TrimmedLine& line : LazySplitLines("a\nb", source)) {
        EXPECT_EQ(line.location()->source, source);
    }
}

// Builds a TrimmedLine numbered 1, so lexes get ranges.
TrimmedLine numbered(std::string_view text) { return TrimmedLine(text, 1); }

TEST(TrimmedLine, TakeCountsCharactersAndRecordsByteColumns) {
    // é is two UTF-8 bytes, so taking that one character moves the column from 1 to 3.
    TrimmedLine line = numbered("\u00E9tude");
    // take(0) yields nothing and does not move, unless the second argument asks for an empty lex.
    EXPECT_FALSE(line.take(0).has_value());
    EXPECT_EQ(line.parseIndex(), 0u);

    const std::optional<TrimmedLine::Lex> empty = line.take(0, true);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->text, "");
    EXPECT_EQ(empty->range, SourceRange({1, 1}, {1, 1}));

    const std::optional<TrimmedLine::Lex> accented = line.take(1);
    EXPECT_EQ(accented->text, "\u00E9");
    EXPECT_EQ(accented->range, SourceRange({1, 1}, {1, 3}));
    EXPECT_EQ(line.location(), SourceLocation(1, 3));

    // Asking for more characters than remain takes what is left instead of failing. Once the line
    // is used up, take yields nothing.
    const std::optional<TrimmedLine::Lex> rest = line.take(5);  // only 4 are left
    EXPECT_EQ(rest->text, "tude");
    EXPECT_FALSE(line.take(1).has_value());

    // A decomposed character is one character of three bytes.
    TrimmedLine decomposed = numbered("e\u0301x");
    // e followed by U+0301 is 1+2 bytes, so the column after taking it is 4.
    EXPECT_EQ(decomposed.take(1)->text, "e\u0301");
    EXPECT_EQ(decomposed.location(), SourceLocation(1, 4));
}

TEST(TrimmedLine, WhitespaceIsSpaceAndTabOnly) {
    TrimmedLine line = numbered("    x");
    // lexWhitespace(2) takes at most two characters. With no argument it takes all it can, and it
    // yields nothing when there is none, or when the limit is 0.
    EXPECT_EQ(line.lexWhitespace(2)->text, "  ");
    EXPECT_EQ(line.lexWhitespace()->text, "  ");
    EXPECT_FALSE(line.lexWhitespace().has_value());
    EXPECT_FALSE(numbered("  x").lexWhitespace(0).has_value());

    // U+00A0 is not whitespace here.
    EXPECT_FALSE(numbered("\u00A0x").lexWhitespace().has_value());
    // A space that a combining mark extends is another character.
    TrimmedLine marked = numbered("  \u0301x");
    // The second space carries the combining mark, so only the first space is taken, and the rest
    // is not blank.
    EXPECT_EQ(marked.lexWhitespace()->text, " ");
    EXPECT_FALSE(marked.restIsBlank());
    EXPECT_TRUE(numbered(" \t ").restIsBlank());
    EXPECT_TRUE(numbered("").restIsBlank());
}

TEST(TrimmedLine, LexUntilAndLiterals) {
    TrimmedLine line = numbered("abc)d");
    // lexUntil stops before the ")" and leaves it in place. Standing right at ")", it yields
    // nothing instead of an empty lex.
    EXPECT_EQ(line.lexUntil(")")->text, "abc");
    EXPECT_EQ(line.rest(), ")d");
    EXPECT_FALSE(line.lexUntil(")").has_value());
    // ")" sits after three bytes, so its range runs from column 4 to column 5.
    EXPECT_EQ(line.lex(")")->range, SourceRange({1, 4}, {1, 5}));
    EXPECT_FALSE(line.lex(")").has_value());
    // With no ")" left, lexUntil takes the rest of the line.
    EXPECT_EQ(line.lexUntil(")")->text, "d");

    // "@" followed by a combining mark is not the at sign.
    EXPECT_FALSE(numbered("@\u0301Name").lex("@").has_value());
    EXPECT_TRUE(numbered("@Name").lex("@").has_value());
}

TEST(TrimmedLine, SkippingMovesAsLexingDoes) {
    const std::vector<std::pair<std::string_view, std::string_view>> literals{
        {"@Name", "@"}, {"@\u0301Name", "@"}, {"{ x }", "{"}, {"x", "{"}, {"", "}"}, {"}", ""}, {") {", ")"}};
    for (const auto& [text, literal] : literals) {
        SCOPED_TRACE(text);
        TrimmedLine lexed = numbered(text);
        TrimmedLine skipped = numbered(text);
        // skip must report whether lex would have matched and move the parse index the same way.
        // That includes the empty literal and a literal on an empty line.
        EXPECT_EQ(skipped.skip(literal), lexed.lex(literal).has_value());
        EXPECT_EQ(skipped.parseIndex(), lexed.parseIndex());
    }
    for (std::string_view text : {"  x", " \t x", "\t", "", "x  ", "  \u0301x", "\u00A0x"}) {
        SCOPED_TRACE(text);
        TrimmedLine lexed = numbered(text);
        TrimmedLine skipped = numbered(text);
        lexed.lexWhitespace();
        skipped.skipWhitespace();
        EXPECT_EQ(skipped.parseIndex(), lexed.parseIndex());
    }
}

TEST(TrimmedLine, IndentationColumnsIgnoreTheParsePosition) {
    // A tab moves to the next multiple of 4. So tab gives 4, two spaces give 6, and the next tab
    // gives 8. In " \tx" the space gives 1 and the tab gives 4.
    EXPECT_EQ(numbered("\t  \tx").indentationColumnCount(), 8);
    EXPECT_EQ(numbered("  x").indentationColumnCount(), 2);
    EXPECT_EQ(numbered(" \tx").indentationColumnCount(), 4);
    EXPECT_EQ(numbered("x").indentationColumnCount(), 0);
    TrimmedLine moved = numbered("  x y");
    // Taking four characters does not change the count; indentation is always measured from the
    // start of the line.
    moved.take(4);
    EXPECT_EQ(moved.indentationColumnCount(), 2);
}

TEST(TrimmedLine, ProbableCodeFences) {
    // Seven spaces before the backticks still count. Two backticks, or text before three, do not.
    EXPECT_TRUE(numbered("       ```swift").isProbablyCodeFence());
    EXPECT_TRUE(numbered("~~~").isProbablyCodeFence());
    EXPECT_FALSE(numbered("``").isProbablyCodeFence());
    EXPECT_FALSE(numbered("a```").isProbablyCodeFence());
}

TEST(TrimmedLine, WithoutALineNumberLexesHaveNoRanges) {
    TrimmedLine line("ab", std::nullopt);
    // With no line number there is no location, and lexes carry text but no range.
    EXPECT_FALSE(line.location().has_value());
    const std::optional<TrimmedLine::Lex> lex = line.take(1);
    EXPECT_EQ(lex->text, "a");
    EXPECT_FALSE(lex->range.has_value());
}

// Whole lines appended together read back as the same lines pushed one by one, and the sequence
// tells whether they stand one after the other joined by line feeds.
TEST(LineSequence, LinesAppendedTogetherReadBackOneByOne) {
    // The joined flag is true only when every break is a line feed. One \r\n or U+2029 makes it
    // false.
    const std::vector<std::pair<std::string, bool>> cases{
        {"first\nsecond\n\nfourth\nfifth", true},
        {"first\nsecond\r\nthird\nfourth", false},
        {"first\nsecond\nthird\u2029fourth", false},
    };
    for (const auto& [text, joined] : cases) {
        SCOPED_TRACE(text);
        std::vector<TrimmedLine> given;
        for (const TrimmedLine& line : LazySplitLines(text, SourceURL("a.md"))) {
            given.push_back(line);
        }
        // This iterator skips the first line and then passes all the rest, since none starts with
        // "@". The whole run is appended in one call, with the source it needs for locations.
        LazySplitLines::Iterator rest(text, SourceURL("a.md"));
        ++rest;
        LineSequence together(given[0]);
        together.append(rest.passLinesUntil({"@"}), rest.source());
        LineSequence oneByOne(given[0]);
        for (std::size_t i = 1; i < given.size(); ++i) {
            oneByOne.push_back(given[i]);
        }
        EXPECT_EQ(together.size(), given.size());
        EXPECT_EQ(together.wholeLinesJoinedByLineFeeds(), joined);
        EXPECT_EQ(oneByOne.wholeLinesJoinedByLineFeeds(), joined);
        EXPECT_EQ(together.wholeLinesText(), oneByOne.wholeLinesText());
        std::vector<TrimmedLine> read;
        for (const TrimmedLine& line : together) {
            read.push_back(line);
        }
        ASSERT_EQ(read.size(), given.size());
        for (std::size_t i = 0; i < given.size(); ++i) {
            // Comparing data pointers checks that lines read back point into the original text,
            // not into a rebuilt string.
            EXPECT_EQ(read[i].untrimmedText().data(), given[i].untrimmedText().data());
            EXPECT_EQ(read[i].untrimmedText(), given[i].untrimmedText());
            EXPECT_EQ(read[i].location(), given[i].location());
        }
    }
}

TEST(LineSequence, ReadsBackTheLinesItWasGiven) {
    // The text has breaks \r\n, \n, \n, U+2028 and \r\n, so it splits into six lines: "@Dir {
    // first", "second", two empty lines, "fourth" and a final empty line.
    const std::string text = "@Dir { first\r\nsecond\n\n\u2028fourth\r\n";
    std::vector<TrimmedLine> given;
    for (const TrimmedLine& line : LazySplitLines(text, SourceURL("a.md"))) {
        given.push_back(line);
    }
    TrimmedLine first = given[0];
    // Taking 7 characters passes "@Dir { ". The sequence must keep this parse index for its first
    // line.
    first.take(7);
    LineSequence sequence(first);
    for (std::size_t i = 1; i < given.size(); ++i) {
        sequence.push_back(given[i]);
    }
    ASSERT_EQ(sequence.size(), given.size());
    std::size_t i = 0;
    for (const TrimmedLine& line : sequence) {
        SCOPED_TRACE(i);
        const TrimmedLine& expected = i == 0 ? first : given[i];
        EXPECT_EQ(line.untrimmedText().data(), expected.untrimmedText().data());
        EXPECT_EQ(line.untrimmedText(), expected.untrimmedText());
        EXPECT_EQ(line.parseIndex(), expected.parseIndex());
        EXPECT_EQ(line.location(), expected.location());
        ++i;
    }
    EXPECT_EQ(i, given.size());
}

}  // namespace
}  // namespace markdown
