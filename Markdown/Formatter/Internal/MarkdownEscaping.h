// What the Markdown formatter writes so that text, code and link parts read back as they are:
// backslash escapes where a character would otherwise be taken for markup, and only there.
#pragma once

#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"

#include <string>
#include <string_view>

namespace markdown::escaping {

/// Where a run of text stands.
struct TextContext {
    /// Inside the text of a link, an image or inline attributes: brackets always close or open.
    bool inLinkText = false;
    /// The run begins the text of a link, an image or inline attributes.
    bool startsLinkText = false;
    /// The run begins a paragraph, where a bracketed label and a colon define a link reference.
    bool startsParagraph = false;
    /// Inside a table cell: a bar ends the cell.
    bool inTableCell = false;
    /// The run ends an ATX heading: a trailing run of number signs would be read as its closing.
    bool endsATXHeading = false;
    /// The run ends a line inside a directive's block, where a final closing brace would close it.
    bool endsLineInDirective = false;
    /// A link follows the run: a final exclamation mark would make it an image, a final caret an
    /// attribute span.
    bool beforeLink = false;
    /// A link, an image or an attribute span follows the run, which moves to a new line without the
    /// white space before it when its text breaks a line: the run is escaped as if it ended before
    /// that white space.
    bool beforeAtomic = false;
    /// The run follows a closing delimiter that punctuation precedes: a letter or digit first is
    /// written as a character reference, which the delimiter sees as punctuation and can close by.
    bool firstAsReference = false;
    /// The run comes before an opening delimiter that punctuation follows: a letter or digit last
    /// is written as a character reference, which the delimiter can open after.
    bool lastAsReference = false;
    /// The run's last character, a star, opens as one run with the delimiters after it: it is left
    /// unescaped.
    bool lastStarJoinsOpening = false;
    /// The run comes right after an opening delimiter: white space first, which would keep the
    /// delimiter from opening, is written as a character reference.
    bool afterOpening = false;
    /// The run comes right before a closing delimiter: white space last is written as a reference.
    bool beforeClosing = false;
    /// The run ends a line of a paragraph or a heading, whose white space at the end the parser
    /// drops: a space, a tab, a vertical tab or a form feed last is written as a reference.
    bool endsLine = false;
    /// The run begins (ends) beside a delimiter run printed with the delimiters of its source: a
    /// vertical tab, a form feed, a next-line character or a line or paragraph separator first
    /// (last), which the parser classes as white space or as part of a word, is written as it is,
    /// where a reference would be punctuation beside the run.
    bool firstAsSource = false;
    bool lastAsSource = false;
};

/// Whether a non-empty text begins with a character that inline text writes as a reference
/// wherever it stands: a line end of the parser's or of the directive pre-parser's.
inline bool startsWithReferencedCharacter(std::string_view text) {
    const auto c = static_cast<unsigned char>(text.front());
    if (c < 0x80) return c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (c == 0xC2) return text.starts_with("\xC2\x85");
    return c == 0xE2 && (text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9"));
}

/// Whether a non-empty text ends with a character that inline text writes as a reference.
inline bool endsWithReferencedCharacter(std::string_view text) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c < 0x80) return c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (c == 0x85) return text.ends_with("\xC2\x85");
    return (c == 0xA8 || c == 0xA9) && text.substr(0, text.size() - 1).ends_with("\xE2\x80");
}

/// How the parser classes the first character of a non-empty text as appendEscapedInlineText
/// writes it, beside a delimiter run: a character written as a reference is punctuation, as the
/// reference's edges are.
inline formatting::DelimiterNeighbour printedClassAtStart(std::string_view text) {
    if (startsWithReferencedCharacter(text)) return formatting::DelimiterNeighbour::punctuation;
    const auto c = static_cast<unsigned char>(text.front());
    return c < 0x80 ? formatting::delimiterNeighbour(c) : formatting::neighbourAtStart(text);
}

/// The class of the last character of a non-empty text as written, found as the parser finds it.
inline formatting::DelimiterNeighbour printedClassAtEnd(std::string_view text) {
    if (endsWithReferencedCharacter(text)) return formatting::DelimiterNeighbour::punctuation;
    const auto c = static_cast<unsigned char>(text.back());
    return c < 0x80 ? formatting::delimiterNeighbour(c) : formatting::neighbourAtEnd(text);
}

/// Appends a run of adjacent text nodes as inline content: emphasis, strikethrough and code
/// delimiters, brackets that could form a link, HTML and autolink openings, entity references,
/// backslashes that would escape what follows, and the straight quotes, dashes and ellipses that
/// smart punctuation would turn are escaped. Ordinary prose comes back unchanged.
void appendEscapedInlineText(std::string& out, std::string_view text, const TextContext& context);

/// A piece of already escaped text that starts a line of a block's content: what would open a
/// heading, a block quote, a list item, a thematic break, a setext underline or indented code is
/// escaped. After a list item's marker a task-list box is escaped as well.
std::string escapeLineStart(std::string_view piece, bool afterListMarker);
/// Whether a line of raw text (inline HTML, attributes, a title) that continues a paragraph could
/// begin a block there: a quick look at its first character, and for a digit or a bar at what an
/// ordered list's marker or a table's delimiter row would need.
bool mayOpenBlockInRawLine(std::string_view line);
/// Whether escapeLineStart may change the piece: a quick look at its first character.
bool mayOpenBlock(std::string_view piece);

/// A link destination or image source as written between the parentheses.
std::string linkDestination(std::string_view destination);
/// Whether a destination is written as it is: it holds nothing that linkDestination escapes.
bool isPlainDestination(std::string_view destination);

/// A link or image title in double quotes.
std::string linkTitle(std::string_view title);

/// A code block's info string.
std::string infoString(std::string_view info);

/// Whether a destination can be written between angle brackets as an autolink and read back as
/// the same destination.
bool isAutolinkDestination(std::string_view destination);

/// Whether an address can be written between angle brackets as an e-mail autolink, which reads
/// back as a link to "mailto:" and the address.
bool isEmailAutolinkAddress(std::string_view address);

/// A code span for the code: a backtick run at least `shortestFence` long that does not occur in
/// it, with a space of padding where the parser would otherwise eat or join one. In a table cell
/// bars are escaped.
std::string codeSpan(std::string_view code, bool inTableCell, std::size_t shortestFence = 1);

/// The fence of a code block: backticks (tildes when the info string holds a backtick), longer
/// than any run of that character in the code and at least three.
std::string codeFence(std::string_view code, std::string_view info);

}  // namespace markdown::escaping
