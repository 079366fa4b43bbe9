/*
 * Tests the pre-parser's building blocks directly. A pending block directive is fed lines through
 * the state operation its current state calls for, and its state, end, arguments and kept text are
 * then printed as one string. A death test checks that an operation called in the wrong state
 * stops the process. Doxygen command openings are checked, along with how the first later line
 * fixes a command's indentation. Finally, the container stack's tree, printed with its debug
 * description, shows which container gets each line of directives, fences in list items and
 * Doxygen commands.
 */
#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainerStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace markdown {
namespace {

using State = PendingBlockDirective::ParseState;

// Gives readable names for the states in the summaries; a value not listed falls through to "?".
std::string stateName(State state) {
    switch (state) {
        case State::argumentsStart: return "argumentsStart";
        case State::argumentsText: return "argumentsText";
        case State::argumentsEnd: return "argumentsEnd";
        case State::contentsStart: return "contentsStart";
        case State::contents: return "contents";
        case State::contentsEnd: return "contentsEnd";
        case State::done: return "done";
    }
    return "?";
}

/// The directive after its opening line and any further lines, in the state machine's terms:
/// "Name state end=l:c args=[...] pending=... trailing=... afterHeader=...".
std::string afterLines(const std::vector<std::string>& lines) {
    // The first line is numbered 1; a line that opens no directive gives "none".
    std::optional<PendingBlockDirective> directive = PendingBlockDirective::opening(TrimmedLine(lines[0], 1));
    if (!directive) {
        return "none";
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Later lines are numbered from 2, matching their position in `lines`.
        const TrimmedLine line(lines[i], static_cast<int64_t>(i) + 1);
        // Dispatches on the current state: argumentsText and contentsStart have their own
        // operations, and any other state is given to parseContentsEnd.
        switch (directive->parseState) {
            case State::argumentsText: directive->parseArgumentsText(line); break;
            case State::contentsStart: directive->parseContentsStart(line); break;
            default: directive->parseContentsEnd(line); break;
        }
    }
    // The end location is printed as "line:column" with an exclusive column, so "@Name" ends at
    // 1:6.
    std::string text = std::string(directive->name) + " " + stateName(directive->parseState) +
                       " end=" + directive->endLocation.description() + " args=[";
    // Each argument line's text is wrapped in parentheses, so "@Name(a: 1,\n  b: 2) {" prints "(a:
    // 1,)(  b: 2)".
    for (const TrimmedLine::Lex& piece : directive->argumentsText) {
        text += "(" + std::string(piece.text) + ")";
    }
    text += "]";
    // Content left on a line for the directive's block, such as "x" at 2:3 from "{ x }".
    if (directive->pendingLine) {
        text += " pending=" + std::string(directive->pendingLine->rest()) + "@" +
                directive->pendingLine->location()->description();
    }
    // Text after the closing brace, which follows the directive.
    if (directive->trailingLine) {
        text += " trailing=" + std::string(directive->trailingLine->rest()) + "@" +
                directive->trailingLine->location()->description();
    }
    // Text after the header, which waits for a "{" on a later line.
    if (directive->textAfterHeader) {
        text += " afterHeader=" + std::string(directive->textAfterHeader->rest()) + "@" +
                directive->textAfterHeader->location()->description();
    }
    return text;
}

// "@", "@(" and "@ Name" give no directive, because the name must follow "@" at once. A quote
// protects a ')' only on its own line, and a backslash escapes ')'. "@Name(" with no close stays
// in argumentsText. Trailing spaces and tabs after "}" move the end but not the pending text. A
// '}' followed directly by another character, or by more text, is no close: the directive stays in
// contents, with the rest of the line pending.
TEST(PendingBlockDirective, OpeningLinesAndTheHeaderStates) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"@"}, "none"},
        {{"@("}, "none"},
        {{"@ Name"}, "none"},
        {{"Name"}, "none"},
        {{"@Name"}, "Name contentsStart end=1:6 args=[]"},
        {{"  @Name(a: 1)"}, "Name contentsStart end=1:14 args=[(a: 1)]"},
        {{"@Name(a: \"x)\")"}, "Name contentsStart end=1:15 args=[(a: \"x)\")]"},
        {{"@Name(a\\)b)"}, "Name contentsStart end=1:12 args=[(a\\)b)]"},
        {{"@Name("}, "Name argumentsText end=1:7 args=[]"},
        {{"@Name(a: 1,", "  b: 2) {"}, "Name contents end=2:10 args=[(a: 1,)(  b: 2)]"},
        // A quote opened on one line does not protect a parenthesis on the next.
        {{"@Name(a: \"x", "y) {"}, "Name contents end=2:5 args=[(a: \"x)(y)]"},
        {{"@Name {"}, "Name contents end=1:8 args=[]"},
        {{"@Name(a: 1) {"}, "Name contents end=1:14 args=[(a: 1)]"},
        {{"@Name {}"}, "Name done end=1:9 args=[]"},
        {{"@Name", "{ x }"}, "Name done end=2:6 args=[] pending=x@2:3"},
        {{"@Name {", "}"}, "Name done end=2:2 args=[]"},
        // The one-line form keeps its content, at its own columns, for the directive's block.
        {{"@Name { text }"}, "Name done end=1:15 args=[] pending=text@1:9"},
        {{"@Name { text }  "}, "Name done end=1:17 args=[] pending=text@1:9"},
        {{"@\u00DCber { text }"}, "\u00DCber done end=1:16 args=[] pending=text@1:10"},
        {{"@Name { t\u00EBxt }"}, "Name done end=1:16 args=[] pending=t\u00EBxt@1:9"},
        {{"@Name {\ttext\t}\t"}, "Name done end=1:16 args=[] pending=text@1:9"},
        {{"@Name { a\u0301 }\u0301"}, "Name contents end=1:8 args=[] pending=a\u0301 }\u0301@1:9"},
        // What the directive's syntax does not take is kept: text after "{" starts the block,
        // text after "}" follows the directive, and text after the header waits, with the
        // directive, for a "{" on a later line.
        {{"@Name { text } more"}, "Name contents end=1:8 args=[] pending=text } more@1:9"},
        {{"@Name:x"}, "Name contentsStart end=1:6 args=[] afterHeader=:x@1:6"},
        {{"@Name some words"}, "Name contentsStart end=1:6 args=[] afterHeader=some words@1:7"},
        {{"@Name some words", "{"}, "Name contents end=2:2 args=[] afterHeader=some words@1:7"},
        {{"@Name(a: 1) words"}, "Name contentsStart end=1:12 args=[(a: 1)] afterHeader=words@1:13"},
        {{"@Name(a: 1,", "b) words"}, "Name contentsStart end=2:3 args=[(a: 1,)(b)] afterHeader=words@2:4"},
        {{"@Name {} more"}, "Name done end=1:9 args=[] trailing=more@1:10"},
        {{"@Name {", "} more"}, "Name done end=2:2 args=[] trailing=more@2:3"},
    };
    // Each case is traced by its first line.
    for (const auto& [lines, expected] : cases) {
        SCOPED_TRACE(lines[0]);
        EXPECT_EQ(afterLines(lines), expected);
    }
}

// After "@Name" the directive is in contentsStart; calling parseContentsEnd there must end the
// process with a message containing "another state".
TEST(PendingBlockDirectiveDeathTest, AStateOperationInAnotherStateStops) {
    PendingBlockDirective directive = *PendingBlockDirective::opening(TrimmedLine("@Name", 1));
    EXPECT_DEATH(directive.parseContentsEnd(TrimmedLine("}", 2)), "another state");
}

/// The command opened on `text`: "kind-description indentation=n remainder=...", or "none".
std::string commandOpening(std::string_view text) {
    // The opening pairs the command with the rest of its line after the command name and any
    // argument.
    const auto opening = PendingDoxygenCommand::opening(TrimmedLine(text, 1));
    if (!opening) {
        return "none";
    }
    return opening->first.kindDescription() + " indentation=" + std::to_string(opening->first.atSignIndentation) +
           " remainder=" + std::string(opening->second.rest());
}

// Names match in any case, and "brief", "result" and "return" are aliases. "param" needs an
// argument, and unknown names give none. A doubled "@" or "@\\" prefix is accepted. A tab after
// the name is skipped, but U+00A0 stays in the remainder. The indentation counts bytes, so a tab
// and a space give 2.
TEST(PendingDoxygenCommand, CommandOpenings) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"@param x The x value.", "'param' Argument: 'x' indentation=0 remainder=The x value."},
        {"\\returns Nothing.", "'returns' indentation=0 remainder=Nothing."},
        {"@@param x y", "'param' Argument: 'x' indentation=0 remainder=y"},
        {"@\\note n", "'note' indentation=0 remainder=n"},
        {"@Param X", "'param' Argument: 'X' indentation=0 remainder="},
        {"@BRIEF text", "'abstract' indentation=0 remainder=text"},
        {"@result text", "'returns' indentation=0 remainder=text"},
        {"@return text", "'returns' indentation=0 remainder=text"},
        {"@discussion", "'discussion' indentation=0 remainder="},
        {"@param", "none"},
        {"@param   ", "none"},
        {"@note", "'note' indentation=0 remainder="},
        {"@author text", "none"},
        {"@Parameter x", "none"},
        {"@NOTE x", "'note' indentation=0 remainder=x"},
        {"@\u00C9note x", "none"},
        {"@ note", "none"},
        {"note", "none"},
        {"@note\u00A0x", "'note' indentation=0 remainder=\u00A0x"},
        {"@note\tx", "'note' indentation=0 remainder=x"},
        {"\t @note x", "'note' indentation=2 remainder=x"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(commandOpening(text), expected);
    }
}

// "@note  first" is 12 bytes, so it ends at 3:13. A blank line leaves the inner indentation unset.
// The first non-blank line fixes it at 0, because U+00A0 is not counted as indentation. That line
// ends at byte column 9 (2 + 1 + 5 bytes before it). The later line indented four spaces does not
// change it.
TEST(PendingDoxygenCommand, TheFirstLineAfterTheOpeningFixesTheIndentation) {
    auto [command, remainder] = *PendingDoxygenCommand::opening(TrimmedLine("@note  first", 3));
    EXPECT_EQ(command.atLocation, SourceLocation(3, 1));
    EXPECT_EQ(command.endLocation, SourceLocation(3, 13));
    EXPECT_FALSE(command.innerIndentation.has_value());
    command.addLine(TrimmedLine("   ", 4));
    EXPECT_FALSE(command.innerIndentation.has_value());
    command.addLine(TrimmedLine("\u00A0 caf\u00E9", 5));
    EXPECT_EQ(command.innerIndentation, 0);
    EXPECT_EQ(command.endLocation, SourceLocation(5, 9));  // byte columns
    command.addLine(TrimmedLine("    more", 6));
    EXPECT_EQ(command.innerIndentation, 0);
}

// With the default empty options, directives are still found; only Doxygen commands need the
// option.
std::string containers(std::string_view text, ParseOptions options = {}) {
    return ParseContainerStack(LazySplitLines(text), options).tree().debugDescription();
}

// Containers print as "* " lines indented 4 spaces per level, and line runs print their lines
// quoted. A lone "}" at top level is text, and "@Dir {" indented four spaces is code. Inside a
// block, a "}" indented four spaces is content, not a close. Arguments print under "Arguments
// Text:" without the name and parentheses.
TEST(ParseContainerStack, LinesGoToTheirContainers) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "* Root Document\n    * Line Run\n        \"\""},
        {"@Dir {\nText\n}", "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"Text\""},
        // Blank lines inside a block stay in its line run.
        {"@Dir {\nText\n\nMore\n}",
         "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"Text\"\n            \"\"\n"
         "            \"More\""},
        {"}", "* Root Document\n    * Line Run\n        \"}\""},
        // A fence makes its lines code: a brace in it closes nothing.
        {"@Dir {\n```\n}\n```\n}",
         "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"```\"\n            \"}\"\n"
         "            \"```\""},
        {"```\n@Dir {\n```", "* Root Document\n    * Line Run\n        \"```\"\n        \"@Dir {\"\n        \"```\""},
        {"@Dir {\nx\n    }\n}",
         "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"x\"\n            \"    }\""},
        {"    @Dir {", "* Root Document\n    * Line Run\n        \"    @Dir {\""},
        {"@Dir\n{\nx\n}", "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"x\""},
        {"@Dir\ntext", "* Root Document\n    * Block directive 'Dir'\n    * Line Run\n        \"text\""},
        // Text after the header is the block's first line when a "{" line follows, else it follows
        // the directive together with the line that did not open the block.
        {"@Dir words\n{\nx\n}",
         "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"words\"\n            \"x\""},
        {"@Dir words\n{ more\nx\n}",
         "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"words\"\n"
         "            \"more\"\n            \"x\""},
        {"@Dir words\n{ x }\ny",
         "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"words\"\n"
         "            \"x\"\n    * Line Run\n        \"y\""},
        {"@Dir words\ntext",
         "* Root Document\n    * Block directive 'Dir'\n    * Line Run\n        \"words\"\n"
         "        \"text\""},
        {"@Dir words\n\nx",
         "* Root Document\n    * Block directive 'Dir'\n    * Line Run\n        \"words\"\n"
         "    * Line Run\n        \"\"\n        \"x\""},
        {"@A words\n@B",
         "* Root Document\n    * Block directive 'A'\n    * Line Run\n        \"words\"\n"
         "    * Block directive 'B'"},
        {"@Outer {\n@Inner words\n}",
         "* Root Document\n    * Block directive 'Outer'\n        * Block directive 'Inner'\n        * Line Run\n"
         "            \"words\""},
        {"@Dir\n\nx", "* Root Document\n    * Block directive 'Dir'\n    * Line Run\n        \"\"\n        \"x\""},
        {"@A\n@B", "* Root Document\n    * Block directive 'A'\n    * Block directive 'B'"},
        {"@Outer {\n@Inner {\nx\n}\n}",
         "* Root Document\n    * Block directive 'Outer'\n        * Block directive 'Inner'\n            * Line Run\n"
         "                \"x\""},
        {"@Outer {\n@Inner(a: 1)\ny\n}",
         "* Root Document\n    * Block directive 'Outer'\n        * Block directive 'Inner'\n          Arguments Text:\n"
         "            \"a: 1\"\n        * Line Run\n            \"y\""},
        {"@Dir { text }\nMore",
         "* Root Document\n    * Block directive 'Dir'\n        * Line Run\n            \"text\"\n    * Line Run\n"
         "        \"More\""},
        {"@Name(a: 1,\n  b: \"2\")",
         "* Root Document\n    * Block directive 'Name'\n      Arguments Text:\n        \"a: 1,\"\n        \"  b: \\\"2\\\"\""},
        // Without minimal Doxygen a command is a directive.
        {"@param x y", "* Root Document\n    * Block directive 'param'\n    * Line Run\n        \"x y\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(containers(text), expected);
    }
}

/// A fence that opens a list item's content holds its lines as code until it closes or a line
/// leaves the item; a fence inside a block quote ends with the quote. Fed as one text and line
/// by line, which pass lines on by different ways.
TEST(ParseContainerStack, FencesInListItemsMakeTheirLinesCode) {
    // Each case is checked twice: through the lazy line range and through separately built lines.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"@Steps {\n- ```sh\n  make\n  ```\n}",
         "* Root Document\n    * Block directive 'Steps'\n        * Line Run\n            \"- ```sh\"\n"
         "            \"  make\"\n            \"  ```\""},
        {"@Steps {\n1. ~~~\n   }\n   ~~~\n}",
         "* Root Document\n    * Block directive 'Steps'\n        * Line Run\n            \"1. ~~~\"\n"
         "            \"   }\"\n            \"   ~~~\""},
        {"@A {\n- 10) ```\n      @B {\n      ```\n}",
         "* Root Document\n    * Block directive 'A'\n        * Line Run\n            \"- 10) ```\"\n"
         "            \"      @B {\"\n            \"      ```\""},
        {"@Steps {\nIntro\n\n+ ```\n  }\n  ```\n}",
         "* Root Document\n    * Block directive 'Steps'\n        * Line Run\n            \"Intro\"\n            \"\"\n"
         "            \"+ ```\"\n            \"  }\"\n            \"  ```\""},
        {"* ```\n  @Dir {\n  ```", "* Root Document\n    * Line Run\n        \"* ```\"\n        \"  @Dir {\"\n        \"  ```\""},
        // A line left of the item ends the item and its fence.
        {"@A {\n- ```\n  x\n}\ny",
         "* Root Document\n    * Block directive 'A'\n        * Line Run\n            \"- ```\"\n"
         "            \"  x\"\n    * Line Run\n        \"y\""},
        {"> ```\n@A", "* Root Document\n    * Line Run\n        \"> ```\"\n    * Block directive 'A'"},
        // Not an item's first content: no space after the marker, or code indented past it.
        {"-```\n@A", "* Root Document\n    * Line Run\n        \"-```\"\n    * Block directive 'A'"},
        {"-     ```\n@A", "* Root Document\n    * Line Run\n        \"-     ```\"\n    * Block directive 'A'"},
        // Only a line of the item's fence character, at least as long, closes it; a shorter run, the
        // other character, a run with text after it or one indented as code is code.
        {"@Steps {\n- ~~~\n  ```\n  ~~~\n}",
         "* Root Document\n    * Block directive 'Steps'\n        * Line Run\n            \"- ~~~\"\n"
         "            \"  ```\"\n            \"  ~~~\""},
        {"@Steps {\n- ````\n  ```\n  ````\n}",
         "* Root Document\n    * Block directive 'Steps'\n        * Line Run\n            \"- ````\"\n"
         "            \"  ```\"\n            \"  ````\""},
        {"@Steps {\n- ```md\n  ~~~\n  ```\n}",
         "* Root Document\n    * Block directive 'Steps'\n        * Line Run\n            \"- ```md\"\n"
         "            \"  ~~~\"\n            \"  ```\""},
        {"@Steps {\n- ```\n  ``` sh\n      ```\n  }\n  ````\n}",
         "* Root Document\n    * Block directive 'Steps'\n        * Line Run\n            \"- ```\"\n"
         "            \"  ``` sh\"\n            \"      ```\"\n            \"  }\"\n            \"  ````\""},
        // Inside a fence an item's fence is code.
        {"```\n- ```\n```\n@A",
         "* Root Document\n    * Line Run\n        \"```\"\n        \"- ```\"\n        \"```\"\n"
         "    * Block directive 'A'"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(containers(text), expected);
        std::vector<TrimmedLine> lines;
        // Split lines are numbered from 1 by their position, as the lazy range numbers them.
        for (const std::string_view line : LazySplitLines::split(text)) {
            lines.emplace_back(line, static_cast<int64_t>(lines.size()) + 1);
        }
        EXPECT_EQ(ParseContainerStack(lines, {}).tree().debugDescription(), expected);
    }
}

// With minimal Doxygen, a command takes the following lines until a blank line, which starts a new
// line run. Inside a directive's block, "@param" stays a directive, and inside a fence a command
// line is code.
TEST(ParseContainerStack, DoxygenCommandsWithMinimalDoxygen) {
    const ParseOptions doxygen = ParseOptions::parseMinimalDoxygen;
    EXPECT_EQ(
        containers("@param x Value\nsecond line\n\nPara", doxygen),
        "* Root Document\n    * Doxygen command 'param' Argument: 'x'\n        \"Value\"\n        \"second line\"\n"
        "    * Line Run\n        \"\"\n        \"Para\"");
    EXPECT_EQ(containers("Text\n@note one\n\\returns two", doxygen),
              "* Root Document\n    * Line Run\n        \"Text\"\n    * Doxygen command 'note'\n        \"one\"\n"
              "    * Doxygen command 'returns'\n        \"two\"");
    // Inside a directive's block a command is a directive.
    EXPECT_EQ(containers("@Dir {\n@param x y\n}", doxygen),
              "* Root Document\n    * Block directive 'Dir'\n        * Block directive 'param'\n        * Line Run\n"
              "            \"x y\"");
    EXPECT_EQ(containers("```\n@note x\n```", doxygen),
              "* Root Document\n    * Line Run\n        \"```\"\n        \"@note x\"\n        \"```\"");
}

}  // namespace
}  // namespace markdown
