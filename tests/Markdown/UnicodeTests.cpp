#include "Markdown/Infrastructure/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace markdown::unicode {
namespace {

TEST(Unicode, CanonicalEquivalence) {
    struct Case {
        std::string a, b;
        bool equivalent;
    };
    const std::vector<Case> cases = {
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"", "", true},
        {"\u00E9", "e\u0301", true},  // precomposed against decomposed
        {"caf\u00E9!", "cafe\u0301!", true},
        {"\u00E9", "e", false},
        {"\u212B", "\u00C5", true},                // ANGSTROM SIGN is canonically A-ring
        {"\uFB01", "fi", false},                   // a compatibility ligature is not canonical
        {"q\u0307\u0323", "q\u0323\u0307", true},  // combining marks reordered by class
        {"\xff", "\xfe", false},                   // ill-formed texts compare byte for byte
        {"\xff", "\xff", true},
        {"e\xcc", "e", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canonicallyEquivalent(c.a, c.b), c.equivalent) << c.a << " | " << c.b;
        EXPECT_EQ(canonicallyEquivalent(c.b, c.a), c.equivalent) << c.b << " | " << c.a;
        EXPECT_EQ(canonicalKey(c.a) == canonicalKey(c.b), c.equivalent) << c.a << " | " << c.b;
    }
    EXPECT_EQ(canonicalKey("\u212A"), "K");  // KELVIN SIGN is canonically K
}

TEST(Unicode, ValidUTF8) {
    EXPECT_TRUE(isValidUTF8("plain"));
    EXPECT_TRUE(isValidUTF8("\u4F60\u597D \U0001F600"));
    EXPECT_FALSE(isValidUTF8("\xc0\xaf"));          // overlong "/"
    EXPECT_FALSE(isValidUTF8("\xed\xa0\x80"));      // encoded surrogate
    EXPECT_FALSE(isValidUTF8("\xf4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(isValidUTF8("\xe4\xbd"));          // cut short
}

std::vector<std::pair<std::string, std::size_t>> clustersOf(std::string_view text) {
    std::vector<std::pair<std::string, std::size_t>> result;
    for (const GraphemeCluster& cluster : graphemeClusters(text)) {
        result.emplace_back(std::string(cluster.text), cluster.offset);
    }
    return result;
}

TEST(Unicode, GraphemeClustersCarryByteOffsets) {
    using Clusters = std::vector<std::pair<std::string, std::size_t>>;
    EXPECT_EQ(clustersOf("ab\r\nc"), (Clusters{{"a", 0}, {"b", 1}, {"\r\n", 2}, {"c", 4}}));
    EXPECT_EQ(clustersOf("e\u0301x"), (Clusters{{"e\u0301", 0}, {"x", 3}}));
    // A family emoji joined by ZWJ and a flag made of two regional indicators are one cluster each.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string flag = "\U0001F1E8\U0001F1F3";
    EXPECT_EQ(clustersOf(family + flag + "*"),
              (Clusters{{family, 0}, {flag, family.size()}, {"*", family.size() + flag.size()}}));
    EXPECT_EQ(clustersOf(""), Clusters{});
}

TEST(Unicode, InvalidBytesFormClustersOfTheirOwn) {
    const auto clusters = clustersOf("a\xff\u00E9");
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[1].first, "\xff");
    EXPECT_EQ(clusters[2].second, 2u);
}

TEST(Unicode, GraphemeClusterCount) {
    EXPECT_EQ(graphemeClusterCount(""), 0u);
    EXPECT_EQ(graphemeClusterCount("a\r\n\r\n"), 3u);
    EXPECT_EQ(graphemeClusterCount("\u4F60\u597D e\u0301"), 4u);
    // Texts of code points that stand alone are counted by code point; the others as ICU walks them.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"\u0441\u0442\u0440\r\n\u03C6\u2192", 6},
        {"\u1100\u1161\u11A8\uAC00\u11A8", 2},
        {"\U0001F1E8\U0001F1F3\U0001F1E8", 2},
        {"\U0001F44D\U0001F3FD!", 2},
        {"\u0915\u093F\u0924", 2},
        {"\u0441\xff\x80\u0442", 4},
    };
    for (const auto& [text, count] : cases) {
        std::size_t walked = 0;
        GraphemeClusterIterator clusters(text);
        while (clusters.next()) ++walked;
        EXPECT_EQ(graphemeClusterCount(text), count) << text;
        EXPECT_EQ(walked, count) << text;
    }
}

/// Texts whose code points each stand alone are counted without a break iterator, Hangul syllables
/// and kana among them; a text with anything that can join a cluster is left to the iterator.
TEST(Unicode, GraphemeClusterCountWithoutJoinsTakesOnlyTextsOfLoneCodePoints) {
    const std::vector<std::pair<std::string, std::size_t>> counted = {
        {"", 0},
        {"plain ASCII text, longer than eight\r\n", 36},
        {"\uD2B8\uB9AC\uB97C \uBCF5\uC0AC", 6},
        {"\u30C6\u30AD\u30B9\u30C8\u3002\uFF08\u4E2D\uFF09", 8},
        {"\u00E9\u00AD\u0085\u2014\u201C\u2026\U0001F600", 7},
        {"\u0915\u0924", 2},
    };
    for (const auto& [text, count] : counted) {
        EXPECT_EQ(graphemeClusterCountWithoutJoins(text), std::optional<std::size_t>(count)) << text;
        EXPECT_EQ(graphemeClusterCount(text), count) << text;
    }
    const std::vector<std::string> joining = {
        "e\u0301",                      // a combining mark
        "\U0001F468\u200D\U0001F469",     // a zero-width joiner
        "\u2764\uFE0F",                  // a variation selector
        "\u1100\u1161",                  // Hangul jamo
        "\uAC00\u11A8",                  // a syllable before a trailing jamo
        "\U0001F1E8\U0001F1F3",          // regional indicators
        "\U0001F44D\U0001F3FD",          // an emoji modifier
        "\u0600\u0661",                  // a prepended mark
        "\u0915\u093F",                  // a spacing mark
        "\u30AB\u3099",                  // a combining voiced sound mark after kana
        "\uFF76\uFF9E",                  // its half-width form
        "a\xff",                         // a byte that is not UTF-8
    };
    for (const std::string& text : joining) {
        EXPECT_EQ(graphemeClusterCountWithoutJoins(text), std::nullopt) << text;
    }
}

TEST(Unicode, WhiteSpaceProperty) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\u00A0', U'\u2003', U'\u3000', U'\u2028', U'\u0085'}) {
        EXPECT_TRUE(isWhiteSpace(c)) << static_cast<uint32_t>(c);
    }
    for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'_', U'\0'}) {
        EXPECT_FALSE(isWhiteSpace(c)) << static_cast<uint32_t>(c);
    }
}

TEST(Unicode, LetterNumberAndSpaceClasses) {
    struct Case {
        char32_t codePoint;
        bool alphabetic;
        bool numeric;
        bool spaceSeparator;
    };
    const std::vector<Case> cases = {
        {U'a', true, false, false},      {U'\u00E9', true, false, false},  {U'\u4F60', true, false, false},
        {U'7', false, true, false},      {U'\u0663', false, true, false},  {U'\u2167', true, true, false},
        {U'\u00BD', false, true, false}, {U'_', false, false, false},      {U'*', false, false, false},
        {U' ', false, false, true},      {U'\u00A0', false, false, true},  {U'\u3000', false, false, true},
        {U'\t', false, false, false},    {U'\u2028', false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.codePoint));
        EXPECT_EQ(isAlphabetic(c.codePoint), c.alphabetic);
        EXPECT_EQ(isNumeric(c.codePoint), c.numeric);
        EXPECT_EQ(isSpaceSeparator(c.codePoint), c.spaceSeparator);
    }
}

TEST(Unicode, Uppercase) {
    for (char32_t c : {U'A', U'Z', U'\u00C9', U'\u0394', U'\U0001D400'}) {
        EXPECT_TRUE(isUppercase(c)) << static_cast<uint32_t>(c);
    }
    for (char32_t c : {U'a', U'\u00E9', U'1', U'+', U'\u4F60'}) {
        EXPECT_FALSE(isUppercase(c)) << static_cast<uint32_t>(c);
    }
}

TEST(Unicode, FirstCodePoint) {
    EXPECT_EQ(firstCodePoint(""), std::nullopt);
    EXPECT_EQ(firstCodePoint("ab"), U'a');
    EXPECT_EQ(firstCodePoint("e\u0301"), U'e');
    EXPECT_EQ(firstCodePoint("\U0001F600!"), U'\U0001F600');
    EXPECT_EQ(firstCodePoint("\xE4\xBD"), U'\uFFFD');
    EXPECT_EQ(firstCodePoint("\xFF"
                             "a"),
              U'\uFFFD');
}

TEST(Unicode, ContainsIgnoringCase) {
    struct Case {
        const char* text;
        const char* query;
        bool contained;
    };
    const Case cases[] = {
        {"OpenAI/GPT-4o", "gpt-4o", true},
        {"openai/gpt-4o", "OPENAI/", true},
        {"anthropic/claude", "gpt", false},
        {"anything", "", true},
        {"", "a", false},
        {"STRASSE", "stra\u00DFe", true},                          // full folding: ß folds to ss
        {"\u0391\u03B8\u03AE\u03BD\u03B1", "\u03B1\u0398", true},  // Greek capitals and small letters
        {"\u4F60\u597D\u6A21\u578B", "\u6A21\u578B", true},
        {"abc\xFF", "\xEF\xBF\xBD", true},  // an ill-formed byte reads as U+FFFD
    };
    for (const Case& c : cases) {
        EXPECT_EQ(containsIgnoringCase(c.text, c.query), c.contained) << c.text << " / " << c.query;
    }
}

TEST(Unicode, ClusterEndsAgreeWithTheClusterIterator) {
    std::string zalgo = "Z";
    for (int i = 0; i < 60; ++i) {
        zalgo += "\u0301\u0316";  // 240 bytes of marks on one letter
    }
    const std::vector<std::string> texts = {
        "plain ASCII, CR LF\r\nand a tab\t.",
        " \u0301x",  // a space taking a combining mark
        "@\u0301Name",
        "a\u200Db\u0903c",  // joiner, spacing mark
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 family",
        "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7",  // two flags
        "\u1100\u1161\u11A8 \uD55C",                 // Hangul jamo and a syllable
        "\u0915\u094D\u0937 \u00E9t\u00E9",
        zalgo + " end",
        "x\xffy\xe2\x82z",  // ill-formed sequences
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::vector<std::size_t> expected;
        for (const GraphemeCluster& cluster : graphemeClusters(text)) {
            expected.push_back(cluster.offset + cluster.text.size());
        }
        std::vector<std::size_t> ends;
        for (std::size_t offset = 0; offset < text.size(); offset = graphemeClusterEnd(text, offset)) {
            ends.push_back(graphemeClusterEnd(text, offset));
        }
        EXPECT_EQ(ends, expected);
    }
    EXPECT_EQ(graphemeClusterEnd("ab", 2), 2u);
}

TEST(Unicode, Lowercased) {
    EXPECT_EQ(lowercased("PaRaM"), "param");
    EXPECT_EQ(lowercased("\u00DCBER"), "\u00FCber");
    EXPECT_EQ(lowercased("\u212A"), "k");  // KELVIN SIGN
    EXPECT_EQ(lowercased(""), "");
}

}  // namespace
}  // namespace markdown::unicode
