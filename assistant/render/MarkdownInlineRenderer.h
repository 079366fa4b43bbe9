// The styled text of a heading or paragraph, built from its inline children.
#pragma once

#include "assistant/render/MarkdownElement.h"

#include "Markdown/Base/Markup.h"

#include <optional>
#include <string>
#include <string_view>

namespace assistant::MarkdownInlineRenderer {

/// Text, inline code (with the code flag), inline HTML (verbatim), breaks (a line feed each) and
/// images ("[图片: description]", or "[图片]" without one) become runs; emphasis, strong emphasis,
/// strikethrough and links style the runs inside them, and any other container passes its children
/// through. Computed without recursion.
StyledText attributedText(const markdown::Markup& node);

/// The URL a link destination opens, or nothing when it must not become a link: only well-formed
/// http and https URLs with a host and mailto URLs with an address qualify, since activating a link
/// hands it to the system's handler (a file or custom-scheme URL would start a local program).
std::optional<std::string> linkURL(std::string_view destination);

}  // namespace assistant::MarkdownInlineRenderer
