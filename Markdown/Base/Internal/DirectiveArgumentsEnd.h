// Where a line of directive arguments ends: at a ")" that no backslash escapes and no double quote
// encloses. The pre-parser reads arguments by this rule, and the printer asks it whether what it
// writes will read back. Quoting and escaping hold within one line only.
#pragma once

#include <string_view>

namespace markdown {

class DirectiveArgumentsEnd {
public:
    /// Whether `character`, the next grapheme cluster of the line, is the ")" that ends the arguments.
    bool isAt(std::string_view character) {
        if (escaped_) {
            escaped_ = false;
        } else if (character == "\\") {
            escaped_ = true;
        } else if (quoted_) {
            quoted_ = character != "\"";
        } else if (character == "\"") {
            quoted_ = true;
        } else {
            return character == ")";
        }
        return false;
    }

private:
    bool escaped_ = false;
    bool quoted_ = false;
};

}  // namespace markdown
