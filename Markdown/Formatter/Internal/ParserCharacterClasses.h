// What the parser itself answers about characters and lines, asked of its own code so that the
// formatter's idea of them cannot drift from the parser's: the classes of the characters beside a
// delimiter run, and whether a line starts an HTML block.
#pragma once

#include <string_view>

namespace markdown::formatting {

/// How the parser classes a character beside a delimiter run (`*`, `_`, `~`).
enum class DelimiterNeighbour { whitespace, punctuation, other };

DelimiterNeighbour delimiterNeighbour(char32_t codePoint);

/// The class of the code point that `text` begins with, decoded as the parser decodes it: bytes that
/// are not whole UTF-8 count as white space, as they do to the parser.
DelimiterNeighbour neighbourAtStart(std::string_view text);
/// The class of the code point that `text` ends with, found as the parser finds it: back over any
/// number of continuation bytes.
DelimiterNeighbour neighbourAtEnd(std::string_view text);
/// The class the parser gives the character before a delimiter run that follows `text`: it looks
/// past tildes as well.
DelimiterNeighbour neighbourBeforeDelimiterRun(std::string_view text);

/// Whether a line (without its line end) starts an HTML block: of kinds 1 to 6, which interrupt a
/// paragraph, or with `atParagraphStart` also of kind 7 (a lone complete tag).
bool startsHTMLBlock(std::string_view line, bool atParagraphStart);

/// The kind (1 to 7) of the HTML block that a raw block's first line starts, 0 for none.
int htmlBlockKind(std::string_view firstLine);
/// Whether a line holds the end of an HTML block of kind 1 to 5.
bool endsHTMLBlock(int kind, std::string_view line);

}  // namespace markdown::formatting
