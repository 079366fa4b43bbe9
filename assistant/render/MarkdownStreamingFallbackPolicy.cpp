/*
 * Decides whether a streamed text is shown as plain text by running three independent scans and
 * stopping at the first that finds an open construct. The fence and emphasis scans feed each line
 * from markdownSourceLines through a CharacterWindow, which keeps a four-cluster view of it, so no
 * state carries from one line to the next except the scan's own counters. The link scan steps a
 * grapheme iterator over the whole text, so its brackets and parentheses can span lines.
 */
#include "assistant/render/MarkdownStreamingFallbackPolicy.h"

#include "assistant/render/MarkdownSourceLines.h"

#include "Markdown/Infrastructure/Unicode.h"

#include <array>
#include <cstdint>
#include <optional>

namespace assistant::MarkdownStreamingFallbackPolicy {

namespace {

using markdown::unicode::GraphemeCluster;

// Only the cluster's first code point is judged; a cluster with no readable first code point
// counts as not blank.
bool isWhitespaceCharacter(std::string_view character) {
    const auto codePoint = markdown::unicode::firstCodePoint(character);
    return codePoint && markdown::unicode::isWhiteSpace(*codePoint);
}

// A word character has an alphabetic or numeric first code point; punctuation, symbols and blanks
// are not word characters.
bool isWordCharacter(std::string_view character) {
    const auto codePoint = markdown::unicode::firstCodePoint(character);
    return codePoint && (markdown::unicode::isAlphabetic(*codePoint) || markdown::unicode::isNumeric(*codePoint));
}

/// The characters of one line read in order, with the one before the current and the two after it
/// in view: a scan of a long line holds no list of its characters.
class CharacterWindow {
public:
    // Three pulls fill the look-ahead; for the line "ab" they give "a", "b" and an empty slot.
    explicit CharacterWindow(std::string_view line) : iterator_(line) {
        for (std::optional<std::string_view>& character : ahead_) {
            character = nextCharacter();
        }
    }

    /// The current character (0) or one of the two after it, if the line goes on that far.
    const std::optional<std::string_view>& at(std::size_t offset) const { return ahead_[offset]; }
    /// The character before the current one, if any.
    const std::optional<std::string_view>& before() const { return before_; }

    // Stops at the end of the line, so advancing by 2 from the last character moves once; before_
    // then holds that character and ahead_[0] is empty.
    void advance(std::size_t count) {
        for (std::size_t i = 0; i < count && ahead_[0]; ++i) {
            before_ = ahead_[0];
            ahead_[0] = ahead_[1];
            ahead_[1] = ahead_[2];
            ahead_[2] = nextCharacter();
        }
    }

private:
    std::optional<std::string_view> nextCharacter() {
        const std::optional<GraphemeCluster> cluster = iterator_.next();
        return cluster ? std::optional(cluster->text) : std::nullopt;
    }

    markdown::unicode::GraphemeClusterIterator iterator_;
    std::array<std::optional<std::string_view>, 3> ahead_;
    std::optional<std::string_view> before_;
};

}  // namespace

bool hasUnclosedFence(std::string_view text) {
    // The open fence's character and run length; a run length of 0 means no fence is open.
    std::string_view openCharacter;
    std::size_t openRun = 0;
    // Text after a fence run, such as an info string, is never read, so a closing line may carry
    // text after its run.
    for (std::string_view line : markdownSourceLines(text)) {
        // Only the start of a line counts: its indentation and the run after it.
        CharacterWindow characters(line);
        while (characters.at(0) == " " || characters.at(0) == "\t") {
            characters.advance(1);
        }
        const std::optional<std::string_view> fenceCharacter = characters.at(0);
        // An empty optional compares unequal to both literals, so empty and all-blank lines are
        // skipped.
        if (fenceCharacter != "`" && fenceCharacter != "~") {
            continue;
        }
        std::size_t run = 0;
        while (characters.at(0) == fenceCharacter) {
            ++run;
            characters.advance(1);
        }
        if (run < 3) {
            continue;
        }
        // While a fence is open, runs of the other character or shorter runs are ignored: after
        // "````", "```" leaves it open and "`````" closes it.
        if (openRun == 0) {
            openCharacter = *fenceCharacter;
            openRun = run;
        } else if (*fenceCharacter == openCharacter && run >= openRun) {
            openRun = 0;
        }
    }
    return openRun != 0;
}

bool hasUnclosedEmphasis(std::string_view text) {
    // Counters for "**", "__", "~~", "*" and "_", in that order.
    std::array<uint64_t, 5> counts{};
    for (std::string_view line : markdownSourceLines(text)) {
        CharacterWindow characters(line);
        // before_ is the character in front of the marker and `after` the one past it. A marker is
        // counted unless every neighbour it has is blank: "a * b" and a line holding only "*"
        // count nothing, while "*b" counts one.
        auto judge = [&](const std::optional<std::string_view>& after, std::size_t marker) {
            const std::optional<std::string_view>& before = characters.before();
            const bool isUnderscore = marker == 1 || marker == 4;
            if (isUnderscore && before && after && isWordCharacter(*before) && isWordCharacter(*after)) {
                return;
            }
            if ((before && !isWhitespaceCharacter(*before)) || (after && !isWhitespaceCharacter(*after))) {
                ++counts[marker];
            }
        };
        while (const std::optional<std::string_view> c = characters.at(0)) {
            // The escaped character is skipped with the backslash; a backslash at the end of a
            // line just ends the scan of that line.
            if (*c == "\\") {
                characters.advance(2);
                continue;
            }
            // The pair is taken first, so "***" counts one "**" and then one "*".
            const bool doubled = characters.at(1) == c;
            if (doubled && (*c == "*" || *c == "_" || *c == "~")) {
                judge(characters.at(2), *c == "*" ? 0 : *c == "_" ? 1 : 2);
                characters.advance(2);
            } else if (*c == "*" || *c == "_") {
                judge(characters.at(1), *c == "*" ? 3 : 4);
                characters.advance(1);
            } else {
                characters.advance(1);
            }
        }
    }
    // Parity per marker: "**a** *b" has two "**" and one "*", so it counts as unclosed.
    for (uint64_t count : counts) {
        if (count % 2 == 1) {
            return true;
        }
    }
    return false;
}

bool hasUnclosedLink(std::string_view text) {
    uint64_t bracketDepth = 0;
    bool inDestination = false;
    uint64_t parenthesisDepth = 0;
    markdown::unicode::GraphemeClusterIterator iterator(text);
    std::optional<GraphemeCluster> current = iterator.next();
    while (current) {
        std::optional<GraphemeCluster> next = iterator.next();
        const std::string_view c = current->text;
        // Moves past the escaped cluster, so "\[" opens nothing; a trailing backslash consumes
        // nothing.
        if (c == "\\") {
            if (next) {
                next = iterator.next();
            }
        } else if (inDestination) {
            // Inside a destination only parentheses count: "[a](b(c))" goes to depth 2, then back
            // to 0, and the destination ends.
            if (c == "(") {
                ++parenthesisDepth;
            } else if (c == ")" && --parenthesisDepth == 0) {
                inDestination = false;
            }
        } else if (c == "[") {
            ++bracketDepth;
        } else if (c == "]" && bracketDepth > 0) {
            --bracketDepth;
            if (next && next->text == "(") {
                next = iterator.next();
                inDestination = true;
                parenthesisDepth = 1;
            }
        }
        current = next;
    }
    return bracketDepth > 0 || inDestination;
}

// A final render returns markdown without running any scan.
MarkdownPresentationMode presentationMode(std::string_view text, bool isFinal) {
    if (isFinal) {
        return MarkdownPresentationMode::markdown;
    }
    if (hasUnclosedFence(text) || hasUnclosedEmphasis(text) || hasUnclosedLink(text)) {
        return MarkdownPresentationMode::plainText;
    }
    return MarkdownPresentationMode::markdown;
}

}  // namespace assistant::MarkdownStreamingFallbackPolicy
