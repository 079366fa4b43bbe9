/*
 * Builds formatter options: the line limit checks its length, the full constructor stores each
 * choice as given except the thematic break length, and one shared default value is made on first
 * use.
 */
#include "Markdown/Formatter/MarkupFormatterOptions.h"

#include "Markdown/Infrastructure/FatalError.h"

#include <algorithm>

namespace markdown {

MarkupFormatterOptions::PreferredLineLimit::PreferredLineLimit(int64_t length, SplittingElement breakWith)
    : lineSplittingElement(breakWith), maxLength(length) {
    // A length of 0 or below stops the program here, so every stored maxLength is at least 1.
    precondition(length >= 1, "");
}

// Members initialize in declaration order, not parameter order, so orderedListNumerals comes
// before unorderedListMarker. A break length below 3 could not read back as a thematic break, so
// it is raised: 2 is stored as 3, while 7 stays 7.
MarkupFormatterOptions::MarkupFormatterOptions(UnorderedListMarker bulletMarker, OrderedListNumerals numerals,
                                               UseCodeFence codeFence, std::optional<std::string> codeLanguage,
                                               ThematicBreakCharacter breakCharacter, uint64_t breakLength,
                                               EmphasisMarker emphasis, bool condense,
                                               PreferredHeadingStyle headingStyle,
                                               std::optional<PreferredLineLimit> lineLimit, std::string linePrefix,
                                               DoxygenCommandPrefix commandPrefix,
                                               AdjacentDoxygenCommandsSpacing commandsSpacing)
    : orderedListNumerals(numerals),
      unorderedListMarker(bulletMarker),
      useCodeFence(codeFence),
      defaultCodeBlockLanguage(std::move(codeLanguage)),
      thematicBreakCharacter(breakCharacter),
      thematicBreakLength(std::max<uint64_t>(breakLength, 3)),
      emphasisMarker(emphasis),
      condenseAutolinks(condense),
      preferredHeadingStyle(headingStyle),
      preferredLineLimit(std::move(lineLimit)),
      customLinePrefix(std::move(linePrefix)),
      doxygenCommandPrefix(commandPrefix),
      adjacentDoxygenCommandsSpacing(commandsSpacing) {}

const MarkupFormatterOptions& MarkupFormatterOptions::defaultOptions() {
    // Built once on the first call, with every default argument. The language initializes it once
    // even when first calls race, and every caller gets a reference to this same object.
    static const MarkupFormatterOptions options;
    return options;
}

}  // namespace markdown
