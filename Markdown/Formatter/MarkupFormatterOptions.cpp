#include "Markdown/Formatter/MarkupFormatterOptions.h"

#include "Markdown/Infrastructure/FatalError.h"

#include <algorithm>

namespace markdown {

MarkupFormatterOptions::PreferredLineLimit::PreferredLineLimit(int64_t maxLength, SplittingElement breakWith)
    : lineSplittingElement(breakWith), maxLength(maxLength) {
    precondition(maxLength >= 1, "");
}

MarkupFormatterOptions::MarkupFormatterOptions(
    UnorderedListMarker unorderedListMarker, OrderedListNumerals orderedListNumerals, UseCodeFence useCodeFence,
    std::optional<std::string> defaultCodeBlockLanguage, ThematicBreakCharacter thematicBreakCharacter,
    uint64_t thematicBreakLength, EmphasisMarker emphasisMarker, bool condenseAutolinks,
    PreferredHeadingStyle preferredHeadingStyle, std::optional<PreferredLineLimit> preferredLineLimit,
    std::string customLinePrefix, DoxygenCommandPrefix doxygenCommandPrefix,
    AdjacentDoxygenCommandsSpacing adjacentDoxygenCommandsSpacing)
    : orderedListNumerals(orderedListNumerals),
      unorderedListMarker(unorderedListMarker),
      useCodeFence(useCodeFence),
      defaultCodeBlockLanguage(std::move(defaultCodeBlockLanguage)),
      thematicBreakCharacter(thematicBreakCharacter),
      thematicBreakLength(std::max<uint64_t>(thematicBreakLength, 3)),
      emphasisMarker(emphasisMarker),
      condenseAutolinks(condenseAutolinks),
      preferredHeadingStyle(preferredHeadingStyle),
      preferredLineLimit(std::move(preferredLineLimit)),
      customLinePrefix(std::move(customLinePrefix)),
      doxygenCommandPrefix(doxygenCommandPrefix),
      adjacentDoxygenCommandsSpacing(adjacentDoxygenCommandsSpacing) {}

const MarkupFormatterOptions& MarkupFormatterOptions::defaultOptions() {
    static const MarkupFormatterOptions options;
    return options;
}

}  // namespace markdown
