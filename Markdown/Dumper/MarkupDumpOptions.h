// What the tree dumper prints besides each node's type and payload.
#pragma once

#include "Markdown/Infrastructure/OptionSet.h"

namespace markdown {

class MarkupDumpOptions final : public OptionSet<MarkupDumpOptions> {
public:
    using OptionSet::OptionSet;

    /// Each node's source range, and each directive argument segment's range.
    static const MarkupDumpOptions printSourceLocations;
    /// Each node's child id, and a root's tree id.
    static const MarkupDumpOptions printUniqueIdentifiers;
    /// Both of the above.
    static const MarkupDumpOptions printEverything;
};

inline constexpr MarkupDumpOptions MarkupDumpOptions::printSourceLocations{1};
inline constexpr MarkupDumpOptions MarkupDumpOptions::printUniqueIdentifiers{2};
inline constexpr MarkupDumpOptions MarkupDumpOptions::printEverything{3};

}  // namespace markdown
