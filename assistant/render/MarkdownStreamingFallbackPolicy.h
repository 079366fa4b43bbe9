// Whether a streamed answer can be drawn as Markdown yet, or still ends inside a code fence, an
// emphasis run or a link and should be shown as plain text until more of it has arrived.
//
// Three approximate scans over user-perceived characters (extended grapheme clusters); none of them
// parses. The fence and emphasis scans work line by line (see markdownSourceLines), the link scan
// over the whole text.
#pragma once

#include "assistant/render/MarkdownRenderSnapshot.h"

#include <string_view>

namespace assistant::MarkdownStreamingFallbackPolicy {

/// `markdown` for a final render, without scanning. Otherwise `plainText` when the text has an
/// unclosed fence, emphasis or link (scanned in that order, stopping at the first), else `markdown`.
MarkdownPresentationMode presentationMode(std::string_view text, bool isFinal);

/// A line whose first character after spaces and tabs starts a run of at least three backticks or
/// tildes opens a fence; while one is open, only a run of the same character at least as long
/// closes it. True when a fence is open after the last line.
bool hasUnclosedFence(std::string_view text);

/// Counts the markers "**", "__", "~~", "*" and "_" (longest first, a backslash escapes the next
/// character) that do not stand between two blanks, and underscores only when they are not inside
/// a word. True when any marker's count is odd.
bool hasUnclosedEmphasis(std::string_view text);

/// True when a "[" is still unmatched at the end of the text, or a "](" destination has not yet
/// met the ")" that balances it. A backslash escapes the next character.
bool hasUnclosedLink(std::string_view text);

}  // namespace assistant::MarkdownStreamingFallbackPolicy
