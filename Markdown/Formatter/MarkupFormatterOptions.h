// The choices the Markdown formatter makes when it prints a tree back to Markdown text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace markdown {

/// The formatting options of MarkupFormatter (also reachable as MarkupFormatter::Options). A plain
/// value: built once by the caller, read by the formatter, never changed by it.
struct MarkupFormatterOptions {
    enum class UnorderedListMarker : uint8_t { dash, plus, star };
    enum class UseCodeFence : uint8_t { onlyWhenLanguageIsPresent, always, never };
    enum class ThematicBreakCharacter : uint8_t { dash, underline, star };
    enum class EmphasisMarker : uint8_t { star, underline };
    enum class PreferredHeadingStyle : uint8_t { atx, setext };
    enum class DoxygenCommandPrefix : uint8_t { backslash, at };
    enum class AdjacentDoxygenCommandsSpacing : uint8_t { singleNewline, separateParagraphs };

    /// The number shown before each ordered list item: the same number for all, or a count from
    /// `start` by position in the list. The list's own start number is never consulted.
    struct OrderedListNumerals {
        enum class Kind : uint8_t { allSame, incrementing };
        Kind kind = Kind::allSame;
        uint64_t number = 1;

        static constexpr OrderedListNumerals allSame(uint64_t number) { return {Kind::allSame, number}; }
        static constexpr OrderedListNumerals incrementing(uint64_t start) { return {Kind::incrementing, start}; }
        friend bool operator==(const OrderedListNumerals&, const OrderedListNumerals&) = default;
    };

    /// Soft wrapping of text at a preferred line length.
    struct PreferredLineLimit {
        enum class SplittingElement : uint8_t { softBreak, hardBreak };
        /// How a line the formatter breaks ends: with nothing (read back as a soft break) or with
        /// two spaces (read back as a hard line break).
        SplittingElement lineSplittingElement = SplittingElement::softBreak;
        /// In user-perceived characters, the line prefix included.
        int64_t maxLength = 1;

        /// A maxLength below 1 stops the program.
        PreferredLineLimit(int64_t maxLength, SplittingElement breakWith);
        friend bool operator==(const PreferredLineLimit&, const PreferredLineLimit&) = default;
    };

    OrderedListNumerals orderedListNumerals = OrderedListNumerals::allSame(1);
    UnorderedListMarker unorderedListMarker = UnorderedListMarker::dash;
    UseCodeFence useCodeFence = UseCodeFence::always;
    std::optional<std::string> defaultCodeBlockLanguage;
    ThematicBreakCharacter thematicBreakCharacter = ThematicBreakCharacter::dash;
    /// Never below 3.
    uint64_t thematicBreakLength = 5;
    EmphasisMarker emphasisMarker = EmphasisMarker::star;
    bool condenseAutolinks = true;
    PreferredHeadingStyle preferredHeadingStyle = PreferredHeadingStyle::atx;
    std::optional<PreferredLineLimit> preferredLineLimit;
    /// Put at the start of every output line, the first one included.
    std::string customLinePrefix;
    DoxygenCommandPrefix doxygenCommandPrefix = DoxygenCommandPrefix::backslash;
    AdjacentDoxygenCommandsSpacing adjacentDoxygenCommandsSpacing = AdjacentDoxygenCommandsSpacing::singleNewline;

    /// Every field as given, but a thematic break length below 3 is stored as 3.
    MarkupFormatterOptions(
        UnorderedListMarker unorderedListMarker = UnorderedListMarker::dash,
        OrderedListNumerals orderedListNumerals = OrderedListNumerals::allSame(1),
        UseCodeFence useCodeFence = UseCodeFence::always,
        std::optional<std::string> defaultCodeBlockLanguage = std::nullopt,
        ThematicBreakCharacter thematicBreakCharacter = ThematicBreakCharacter::dash, uint64_t thematicBreakLength = 5,
        EmphasisMarker emphasisMarker = EmphasisMarker::star, bool condenseAutolinks = true,
        PreferredHeadingStyle preferredHeadingStyle = PreferredHeadingStyle::atx,
        std::optional<PreferredLineLimit> preferredLineLimit = std::nullopt, std::string customLinePrefix = "",
        DoxygenCommandPrefix doxygenCommandPrefix = DoxygenCommandPrefix::backslash,
        AdjacentDoxygenCommandsSpacing adjacentDoxygenCommandsSpacing = AdjacentDoxygenCommandsSpacing::singleNewline);

    /// The shared default options, made once on first use.
    static const MarkupFormatterOptions& defaultOptions();

    friend bool operator==(const MarkupFormatterOptions&, const MarkupFormatterOptions&) = default;
};

/// The raw strings of the string-backed enumerations, their cases in declaration order and the
/// case of a raw string (an exact, case-sensitive match; any other string gives nothing).
template <class E>
struct FormatterOptionStrings;

#define ZARVO_FORMATTER_OPTION_STRINGS(Enum, ...)           \
    template <>                                             \
    struct FormatterOptionStrings<Enum> {                   \
        static constexpr std::array rawValues{__VA_ARGS__}; \
    };
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::UnorderedListMarker, std::string_view("-"),
                               std::string_view("+"), std::string_view("*"))
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::UseCodeFence, std::string_view("when-language-present"),
                               std::string_view("always"), std::string_view("never"))
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::ThematicBreakCharacter, std::string_view("-"),
                               std::string_view("_"), std::string_view("*"))
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::EmphasisMarker, std::string_view("*"), std::string_view("_"))
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::PreferredHeadingStyle, std::string_view("atx"),
                               std::string_view("setext"))
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::PreferredLineLimit::SplittingElement,
                               std::string_view("soft-break"), std::string_view("hard-break"))
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::DoxygenCommandPrefix, std::string_view("\\"),
                               std::string_view("@"))
ZARVO_FORMATTER_OPTION_STRINGS(MarkupFormatterOptions::AdjacentDoxygenCommandsSpacing,
                               std::string_view("single-newline"), std::string_view("separate-paragraphs"))
#undef ZARVO_FORMATTER_OPTION_STRINGS

/// The raw string of a case.
template <class E>
constexpr std::string_view rawValue(E value) {
    return FormatterOptionStrings<E>::rawValues[static_cast<std::size_t>(value)];
}

/// The case whose raw string is `raw`, if any.
template <class E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
    const auto& values = FormatterOptionStrings<E>::rawValues;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == raw) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

/// Every case, in declaration order.
template <class E>
constexpr auto allCases() {
    std::array<E, FormatterOptionStrings<E>::rawValues.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i] = static_cast<E>(i);
    }
    return cases;
}

}  // namespace markdown
