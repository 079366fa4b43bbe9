// The lines of a Markdown source as the line-based scans read them.
#pragma once

#include <string_view>
#include <vector>

namespace assistant {

/// The text cut at every line feed; empty lines count and no line holds its line feed. A carriage
/// return that ends a line (the last one too) is dropped, so CR LF text reads like LF text. A text
/// without a line feed is one line (also the empty text). The views point into `text`.
std::vector<std::string_view> markdownSourceLines(std::string_view text);

}  // namespace assistant
