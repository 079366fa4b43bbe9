#include "assistant/render/MarkdownSourceLines.h"
#include "assistant/render/MarkdownStreamingFallbackPolicy.h"
#include "tests/support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assistant {
namespace {

namespace Policy = MarkdownStreamingFallbackPolicy;

struct ScanCase {
    std::string text;
    bool expected;
};

TEST(MarkdownSourceLines, CutsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
    using Lines = std::vector<std::string_view>;
    const auto linesOf = [](std::string_view text) {
        const MarkdownSourceLines lines = markdownSourceLines(text);
        return Lines(lines.begin(), lines.end());
    };
    EXPECT_EQ(linesOf(""), Lines{""});
    EXPECT_EQ(linesOf("a\n\nb\n"), (Lines{"a", "", "b", ""}));
    EXPECT_EQ(linesOf("a\r\nb\r\n"), (Lines{"a", "b", ""}));
    EXPECT_EQ(linesOf("a\rb\r"), Lines{"a\rb"});
}

TEST(MarkdownStreamingFallbackPolicy, Fences) {
    const std::vector<ScanCase> cases = {
        {"```swift\nlet x = 1", true},
        {"```swift\nlet x = 1\n```", false},
        {"```swift\nlet x = 1\n```  trailing text", false},
        {"````\ncode\n```", true},
        {"````\ncode\n`````", false},
        {"```\ncode\n~~~", true},
        {"~~~\ncode\n~~~~", false},
        {"~~~\ncode\n~~", true},
        {"  ``not a fence", false},
        {"        ```\nindented without limit", true},
        {"\t```\ncode\n\t```", false},
        {"```\n```python\nstill inside\n```", true},
        {"text ```\nnot at the start", false},
        // CR LF text reads like LF text.
        {"```\r\ncode\r\n```\r\n", false},
        {"```\r\ncode\r\n", true},
        // A combining mark makes a character of its own: not a backtick.
        {"`\u0301``\ncode", false},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Policy::hasUnclosedFence(c.text), c.expected) << c.text;
    }
}

TEST(MarkdownStreamingFallbackPolicy, Emphasis) {
    const std::vector<ScanCase> cases = {
        {"**bold", true},
        {"**bold**", false},
        {"***both***", false},
        {"1 * 2", false},
        {"a*b", true},
        {"*word", true},
        {"snake_case_name", false},
        {"_word", true},
        {"word_", true},
        {"\u00E9_\u00E9", false},
        {"3_4", false},
        {"~~gone", true},
        {"~single", false},
        {"~~~", true},
        {"\\*word", false},
        {"\\**word**", true},
        {"* item", false},
        {"* `a*b`", true},
        {"**start of\nend**", false},
        {"__strong__ and _em_", false},
        {"__strong", true},
        {"trailing backslash \\", false},
        {"", false},
        // Markers in a CR LF text are judged against the characters of their own line.
        {"**a\r\n**b\r\n", false},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Policy::hasUnclosedEmphasis(c.text), c.expected) << c.text;
    }
}

TEST(MarkdownStreamingFallbackPolicy, Links) {
    const std::vector<ScanCase> cases = {
        {"[word", true},
        {"word]", false},
        {"[word](http", true},
        {"[word](http://a.test)", false},
        {"[word](http://a.test/f(x))", false},
        {"[word](http://a.test/f(x)", true},
        {"[word] (later", false},
        {"\\[word", false},
        {"![alt](image.png", true},
        {"![alt](image.png)", false},
        {"[open\nand closed]", false},
        {"[a](x\\)", true},
        {"[[nested]](x)", false},
        {"](x", false},
        {"", false},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Policy::hasUnclosedLink(c.text), c.expected) << c.text;
    }
}

TEST(MarkdownStreamingFallbackPolicy, PresentationMode) {
    using enum MarkdownPresentationMode;
    struct Case {
        std::string text;
        bool isFinal;
        MarkdownPresentationMode expected;
    };
    const std::vector<Case> cases = {
        {"", false, markdown},
        {"", true, markdown},
        {"Plain **bold** and [a](b).", false, markdown},
        {"```\ncode", false, plainText},
        {"```\ncode", true, markdown},
        {"**bold", false, plainText},
        {"**bold", true, markdown},
        {"[link](http://a", false, plainText},
        {"[link](http://a", true, markdown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Policy::presentationMode(c.text, c.isFinal), c.expected) << c.text << " final " << c.isFinal;
    }
}

// The scans read a line a character at a time and hold no list of its characters, so a long line
// costs them what as many short lines do. Before, lines ending in a line separator (one line to the
// scans, which cut only at line feeds) took a list of 2 million characters: 50 MB more at the peak
// (134 MB for a line of a million words), and 660 ms against 110 ms for the same lines ending in
// line feeds.
TEST(MarkdownStreamingFallbackPolicy, ALongLineCostsTheScansNoMoreThanShortLines) {
    constexpr int kLines = 1'048'576;
    const auto repeated = [](std::string_view line) {
        std::string text;
        text.reserve(line.size() * kLines);
        for (int i = 0; i < kLines; ++i) text += line;
        return text;
    };
    const struct {
        const char* what;
        std::string text;
        MarkdownPresentationMode expected;
    } cases[] = {
        {"line feeds", repeated("x\n"), MarkdownPresentationMode::markdown},
        {"line separators", repeated("x\u2028"), MarkdownPresentationMode::markdown},
        {"one line of words", repeated("word "), MarkdownPresentationMode::markdown},
        {"one line of emphasis", repeated("a*b ") + "c*", MarkdownPresentationMode::plainText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::resetResidentPeak());
        const long long before = testsupport::residentPeakBytes();
        EXPECT_EQ(Policy::presentationMode(c.text, false), c.expected);
        const long long peak = testsupport::residentPeakBytes() - before;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(peak, 4 * 1024 * 1024);
#else
        (void)peak;
#endif
    }
}

}  // namespace
}  // namespace assistant
