// The switches of the HTML formatter.
#pragma once

#include "Markdown/Infrastructure/OptionSet.h"

namespace markdown {

class HTMLFormatterOptions final : public OptionSet<HTMLFormatterOptions> {
public:
    using OptionSet::OptionSet;

    /// Block quotes that carry a single-word tag ("> Note: ...") are written as <aside> elements.
    static const HTMLFormatterOptions parseAsides;
    /// Inline attributes that decode to a "class" text give their span that class.
    static const HTMLFormatterOptions parseInlineAttributeClass;
};

inline constexpr HTMLFormatterOptions HTMLFormatterOptions::parseAsides{1};
inline constexpr HTMLFormatterOptions HTMLFormatterOptions::parseInlineAttributeClass{2};

}  // namespace markdown
