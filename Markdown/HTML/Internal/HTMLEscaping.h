// Text made safe to stand in HTML content and in double-quoted attribute values.
#pragma once

#include <string>
#include <string_view>

namespace markdown {

/// Appends `text` with "&", "<", ">" and '"' written as "&amp;", "&lt;", "&gt;" and "&quot;".
void appendEscapedHTML(std::string& output, std::string_view text);

}  // namespace markdown
