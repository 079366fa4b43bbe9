// The Unicode questions the library asks, answered by ICU.
//
// Invalid UTF-8: a text that is not well-formed UTF-8 is never normalized. It is canonically
// equivalent only to a byte-for-byte equal text, and when iterated by grapheme clusters each
// ill-formed sequence stands for one U+FFFD REPLACEMENT CHARACTER (so it forms a cluster of its
// own, with the byte offsets of the sequence).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown::unicode {

/// True when every byte is below 0x80.
bool isASCII(std::string_view text);

/// True when the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view text);

/// Unicode canonical equivalence ("\u00E9" equals "e\u0301"). Equal bytes are equivalent and two
/// different ASCII texts are not, without normalizing.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

/// A text that two texts have in common exactly when they are canonically equivalent, for use as a
/// key: the canonical decomposition, or the text itself when it is ASCII or not well-formed UTF-8.
std::string canonicalKey(std::string_view text);

/// The White_Space property of a code point.
bool isWhiteSpace(char32_t codePoint);
/// The Alphabetic property of a code point.
bool isAlphabetic(char32_t codePoint);
/// Whether a code point has a numeric type (decimal digits, other digits and numerals).
bool isNumeric(char32_t codePoint);
/// The Uppercase property of a code point.
bool isUppercase(char32_t codePoint);
/// Whether a code point is of general category Zs (space separator).
bool isSpaceSeparator(char32_t codePoint);

/// The first code point of a UTF-8 text: U+FFFD when the text starts with an ill-formed
/// sequence, nothing when it is empty.
std::optional<char32_t> firstCodePoint(std::string_view text);

/// A code point decoded from UTF-8 with the number of bytes it took.
struct DecodedCodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};
/// The first code point of a UTF-8 text with its length; nothing when the text is empty or starts
/// with an ill-formed sequence.
std::optional<DecodedCodePoint> decodeFirstCodePoint(std::string_view text);
/// Appends the UTF-8 form of a code point (a surrogate or a value past U+10FFFF appends U+FFFD).
void appendUTF8(std::string& text, char32_t codePoint);
/// Whether a code point may begin an ECMAScript identifier name besides "$", "_" and escapes:
/// letters (Lu, Ll, Lt, Lm, Lo) and letter numbers (Nl).
bool isIdentifierStart(char32_t codePoint);
/// Whether a code point may continue an identifier name besides "$", "_", ZWNJ and ZWJ: the start
/// letters, marks (Mn, Mc), decimal digits (Nd) and connector punctuation (Pc).
bool isIdentifierPart(char32_t codePoint);
/// Whether `text` contains `query` when both are compared under full Unicode case folding ("STRASSE"
/// contains "straße"). An empty query is contained in every text. Ill-formed UTF-8 sequences compare
/// as U+FFFD.
bool containsIgnoringCase(std::string_view text, std::string_view query);

/// One extended grapheme cluster of a UTF-8 text, with its byte offset.
struct GraphemeCluster {
    std::string_view text;
    std::size_t offset = 0;
};

/// Walks a UTF-8 text by extended grapheme clusters. The text must outlive the iterator.
/// ASCII texts take a fast path without ICU (every byte is a cluster, except CR LF).
class GraphemeClusterIterator {
public:
    explicit GraphemeClusterIterator(std::string_view text);
    ~GraphemeClusterIterator();
    GraphemeClusterIterator(const GraphemeClusterIterator&) = delete;
    GraphemeClusterIterator& operator=(const GraphemeClusterIterator&) = delete;

    /// The next cluster, or nothing at the end of the text.
    std::optional<GraphemeCluster> next();

private:
    struct ICUState;
    std::string_view text_;
    std::size_t position_ = 0;
    std::unique_ptr<ICUState> icu_;  // absent on the ASCII fast path
};

/// The byte offset just past the extended grapheme cluster that starts at `offset`, which must be
/// a cluster boundary; the end of the text when `offset` is at or past it. Looks only at the
/// cluster itself and what directly follows it, so walking a long text with it stays linear.
std::size_t graphemeClusterEnd(std::string_view text, std::size_t offset);

/// The text under the full Unicode lowercase mapping ("PARAM" gives "param").
std::string lowercased(std::string_view text);

/// Every cluster of the text, in order.
std::vector<GraphemeCluster> graphemeClusters(std::string_view text);

/// The number of extended grapheme clusters in the text.
std::size_t graphemeClusterCount(std::string_view text);

/// The number of extended grapheme clusters in a text none of whose code points can join another
/// into a cluster (each is a cluster of its own, a carriage return before a line feed aside),
/// counted without a break iterator; nothing for any other text, ill-formed UTF-8 included. A text
/// with a combining or spacing mark, a joiner, a variation selector, an emoji modifier, a regional
/// indicator, a prepended mark or a Hangul jamo is such another text.
std::optional<std::size_t> graphemeClusterCountWithoutJoins(std::string_view text);

}  // namespace markdown::unicode
