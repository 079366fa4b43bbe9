// The CSS class named by an inline attribute text ("class: 'big', size: 2").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace markdown {

/// The text of the "class" member when "{" + attributes + "}" is a JSON5 object whose "class" is a
/// string; nothing when it is not JSON5, has no "class", or its class is no string.
std::optional<std::string> inlineAttributeClass(std::string_view attributes);

}  // namespace markdown
