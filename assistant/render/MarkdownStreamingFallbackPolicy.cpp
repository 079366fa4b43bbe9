#include "assistant/render/MarkdownStreamingFallbackPolicy.h"

#include "assistant/render/MarkdownSourceLines.h"

#include "Markdown/Infrastructure/Unicode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace assistant::MarkdownStreamingFallbackPolicy {

namespace {

using markdown::unicode::GraphemeCluster;

bool isWhitespaceCharacter(std::string_view character) {
    const auto codePoint = markdown::unicode::firstCodePoint(character);
    return codePoint && markdown::unicode::isWhiteSpace(*codePoint);
}

bool isWordCharacter(std::string_view character) {
    const auto codePoint = markdown::unicode::firstCodePoint(character);
    return codePoint && (markdown::unicode::isAlphabetic(*codePoint) || markdown::unicode::isNumeric(*codePoint));
}

/// The characters of one line.
std::vector<std::string_view> charactersOf(std::string_view line) {
    std::vector<std::string_view> characters;
    markdown::unicode::GraphemeClusterIterator iterator(line);
    while (const std::optional<GraphemeCluster> cluster = iterator.next()) {
        characters.push_back(cluster->text);
    }
    return characters;
}

}  // namespace

bool hasUnclosedFence(std::string_view text) {
    // The open fence's character and run length; a run length of 0 means no fence is open.
    std::string_view openCharacter;
    std::size_t openRun = 0;
    for (std::string_view line : markdownSourceLines(text)) {
        const std::vector<std::string_view> characters = charactersOf(line);
        std::size_t i = 0;
        while (i < characters.size() && (characters[i] == " " || characters[i] == "\t")) {
            ++i;
        }
        if (i == characters.size() || (characters[i] != "`" && characters[i] != "~")) {
            continue;
        }
        const std::string_view fenceCharacter = characters[i];
        std::size_t run = 0;
        while (i + run < characters.size() && characters[i + run] == fenceCharacter) {
            ++run;
        }
        if (run < 3) {
            continue;
        }
        if (openRun == 0) {
            openCharacter = fenceCharacter;
            openRun = run;
        } else if (fenceCharacter == openCharacter && run >= openRun) {
            openRun = 0;
        }
    }
    return openRun != 0;
}

bool hasUnclosedEmphasis(std::string_view text) {
    // Counters for "**", "__", "~~", "*" and "_", in that order.
    std::array<uint64_t, 5> counts{};
    for (std::string_view line : markdownSourceLines(text)) {
        const std::vector<std::string_view> characters = charactersOf(line);
        const std::size_t n = characters.size();
        auto judge = [&](std::size_t position, std::size_t length, std::size_t marker) {
            const std::optional<std::string_view> before =
                position > 0 ? std::optional(characters[position - 1]) : std::nullopt;
            const std::optional<std::string_view> after =
                position + length < n ? std::optional(characters[position + length]) : std::nullopt;
            const bool isUnderscore = marker == 1 || marker == 4;
            if (isUnderscore && before && after && isWordCharacter(*before) && isWordCharacter(*after)) {
                return;
            }
            if ((before && !isWhitespaceCharacter(*before)) || (after && !isWhitespaceCharacter(*after))) {
                ++counts[marker];
            }
        };
        std::size_t i = 0;
        while (i < n) {
            const std::string_view c = characters[i];
            if (c == "\\") {
                i += i + 1 < n ? 2 : 1;
                continue;
            }
            const bool doubled = i + 1 < n && characters[i + 1] == c;
            if (doubled && (c == "*" || c == "_" || c == "~")) {
                judge(i, 2, c == "*" ? 0 : c == "_" ? 1 : 2);
                i += 2;
            } else if (c == "*" || c == "_") {
                judge(i, 1, c == "*" ? 3 : 4);
                i += 1;
            } else {
                i += 1;
            }
        }
    }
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
        if (c == "\\") {
            if (next) {
                next = iterator.next();
            }
        } else if (inDestination) {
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
