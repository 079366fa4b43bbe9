// One name/value pair read from a block directive's argument text.
#pragma once

#include "Markdown/Infrastructure/SourceLocation.h"

#include <optional>
#include <string>

namespace markdown {

struct DirectiveArgument {
    /// The empty text for a bare value.
    std::string name;
    /// The name literal's range; absent for a bare value or without locations.
    std::optional<SourceRange> nameRange;
    std::string value;
    /// The value literal's range (inside the quotes of a quoted value); absent without locations.
    std::optional<SourceRange> valueRange;
    /// A comma followed the value on its line.
    bool hasTrailingComma = false;

    /// Names and values by canonical equivalence, ranges and the comma flag exactly.
    friend bool operator==(const DirectiveArgument& a, const DirectiveArgument& b);
};

}  // namespace markdown
