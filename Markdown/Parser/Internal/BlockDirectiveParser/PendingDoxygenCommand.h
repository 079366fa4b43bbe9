// A Doxygen-style command as the pre-parser reads it: "@param name text", "\returns text", ...
#pragma once

#include "Markdown/Infrastructure/Internal/TrimmedLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace markdown {

struct PendingDoxygenCommand {
    enum class Kind : uint8_t { param, discussion, note, abstract, returns };

    /// Where the first prefix character stands.
    SourceLocation atLocation;
    /// Whitespace characters before the prefix on the opening line (a tab counts 1).
    int64_t atSignIndentation = 0;
    /// Indentation (columns) of the first non-blank line the command takes after its opening line.
    std::optional<int64_t> innerIndentation;
    Kind kind = Kind::discussion;
    /// The parameter's name, as written, for `param`.
    std::string_view parameterName;
    /// End of the last line the command took; its range ends here.
    SourceLocation endLocation;

    /// "'discussion'", "'note'", "'abstract'", "'returns'", or "'param' Argument: 'name'".
    std::string kindDescription() const;

    /// The command whose prefix ("@" or "\", any number and mix), name and, for "param", parameter
    /// name start the rest of `line` after whitespace, with the line positioned after them (the
    /// remainder, already added to the command). The line must carry a line number.
    static std::optional<std::pair<PendingDoxygenCommand, TrimmedLine>> opening(TrimmedLine line);

    /// Takes one more line: the command now ends at the end of that line.
    void addLine(const TrimmedLine& line);
};

}  // namespace markdown
