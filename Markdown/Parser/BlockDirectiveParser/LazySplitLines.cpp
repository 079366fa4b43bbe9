#include "Markdown/Parser/BlockDirectiveParser/LazySplitLines.h"

namespace markdown {

std::vector<std::string_view> LazySplitLines::split(std::string_view input) {
    // Every break character is a control to the grapheme rules: a cluster of its own (CR LF
    // together), never part of another. So a byte scan for the breaks finds exactly the breaking
    // clusters.
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    const std::size_t size = input.size();
    std::size_t i = 0;
    while (i < size) {
        const auto c = static_cast<unsigned char>(input[i]);
        std::size_t breakLength = 0;
        if (c >= '\n' && c <= '\r') {
            breakLength = c == '\r' && i + 1 < size && input[i + 1] == '\n' ? 2 : 1;
        } else if (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(input[i + 1]) == 0x85) {
            breakLength = 2;  // NEL
        } else if (c == 0xE2 && i + 2 < size && static_cast<unsigned char>(input[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(input[i + 2]) == 0xA8 || static_cast<unsigned char>(input[i + 2]) == 0xA9)) {
            breakLength = 3;  // LINE SEPARATOR, PARAGRAPH SEPARATOR
        }
        if (breakLength == 0) {
            ++i;
            continue;
        }
        lines.push_back(input.substr(lineStart, i - lineStart));
        i += breakLength;
        lineStart = i;
    }
    lines.push_back(input.substr(lineStart));
    return lines;
}

}  // namespace markdown
