/*
 * Reads the class name from inline attribute text by wrapping it in braces and parsing the result
 * as a JSON5 object.
 */
#include "Markdown/HTML/Internal/InlineAttributeClass.h"

#include "Markdown/Infrastructure/Internal/JSON5.h"

namespace markdown {

std::optional<std::string> inlineAttributeClass(std::string_view attributes) {
    std::string object;
    object.reserve(attributes.size() + 2);
    object += '{';
    object += attributes;
    object += '}';
    try {
        const json5::Value value = json5::parse(object);
        // When "class" is given twice, the last one wins.
        const json5::Value* member = value.member("class");
        if (member && member->string()) {
            return *member->string();
        }
    } catch (const json5::ParseError&) {
        // Attributes that are not JSON5 name no class.
    }
    return std::nullopt;
}

}  // namespace markdown
