// Reads name/value arguments from the text twice: as one segment made in code, and as one located
// segment per line starting after the line's leading blanks, as the directive pre-parser makes them.
// Every range the arguments report must lie inside its own line's argument piece.
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using markdown::DirectiveArgumentText;
using markdown::SourceLocation;
using markdown::SourceRange;

void checkInside(const std::optional<SourceRange>& range,
                 const std::vector<DirectiveArgumentText::LineSegment>& lines) {
    if (!range) return;
    const int64_t line = range->start().line;
    if (line != range->end().line || line < 1 || line > static_cast<int64_t>(lines.size())) {
        fuzz::fail("an argument's range leaves its line");
    }
    const SourceRange& piece = *lines[line - 1].range;
    if (range->start() < piece.start() || piece.end() < range->end()) {
        fuzz::fail("an argument's range leaves its line's argument piece");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    DirectiveArgumentText(input.text).parseNameValueArguments();

    std::vector<DirectiveArgumentText::LineSegment> lines;
    std::string_view rest = input.text;
    for (int64_t line = 1; !rest.empty(); ++line) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view text = rest.substr(0, end);
        const std::size_t start = std::min(text.find_first_not_of(" \t"), text.size());
        lines.emplace_back(std::string(text), start,
                           SourceRange(SourceLocation(line, static_cast<int64_t>(start) + 1),
                                       SourceLocation(line, static_cast<int64_t>(text.size()) + 1)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::vector<DirectiveArgumentText::ParseError> errors;
    for (const markdown::DirectiveArgument& argument : DirectiveArgumentText(lines).parseNameValueArguments(errors)) {
        checkInside(argument.nameRange, lines);
        checkInside(argument.valueRange, lines);
    }
    return 0;
}
