/*
 * Escapes the four characters &, <, > and " as entities while appending, copying each stretch
 * between them in one piece.
 */
#include "Markdown/HTML/HTMLEscaping.h"

namespace markdown {

void appendEscapedHTML(std::string& output, std::string_view text) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            default: continue;
        }
        output.append(text.substr(copied, i - copied));
        output.append(entity);
        copied = i + 1;
    }
    // The tail after the last escaped character, or the whole text when nothing needed escaping.
    output.append(text.substr(copied));
}

}  // namespace markdown
