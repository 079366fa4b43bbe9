#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"

#include "Markdown/Parser/Internal/CMarkGFM.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The parser's own classes and scanners, which its headers do not publish.
extern "C" {
int cmark_utf8proc_iterate(const uint8_t* str, int32_t str_len, int32_t* dst);
int cmark_utf8proc_is_space(int32_t uc);
int cmark_utf8proc_is_punctuation(int32_t uc);
int32_t _scan_html_block_start(const unsigned char* p);
int32_t _scan_html_block_start_7(const unsigned char* p);
int32_t _scan_html_block_end_1(const unsigned char* p);
int32_t _scan_html_block_end_2(const unsigned char* p);
int32_t _scan_html_block_end_3(const unsigned char* p);
int32_t _scan_html_block_end_4(const unsigned char* p);
int32_t _scan_html_block_end_5(const unsigned char* p);
}

namespace markdown::formatting {

namespace {

/// The code point that the parser decodes at the start of `text`: a sequence that is not whole
/// UTF-8 is a line feed to it, which it takes for white space.
int32_t decode(std::string_view text) {
    int32_t codePoint = -1;
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), 4));
    if (cmark_utf8proc_iterate(reinterpret_cast<const uint8_t*>(text.data()), length, &codePoint) < 0) {
        return '\n';
    }
    return codePoint;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The line with a line end and a NUL after it, as the scanners read.
std::string scannable(std::string_view line) {
    std::string text(line);
    text += '\n';
    return text;
}

const unsigned char* bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.c_str()); }

}  // namespace

DelimiterNeighbour delimiterNeighbour(char32_t codePoint) {
    const auto value = static_cast<int32_t>(codePoint);
    if (cmark_utf8proc_is_space(value)) return DelimiterNeighbour::whitespace;
    if (cmark_utf8proc_is_punctuation(value)) return DelimiterNeighbour::punctuation;
    return DelimiterNeighbour::other;
}

DelimiterNeighbour neighbourAtStart(std::string_view text) {
    return text.empty() ? DelimiterNeighbour::whitespace : delimiterNeighbour(static_cast<char32_t>(decode(text)));
}

DelimiterNeighbour neighbourAtEnd(std::string_view text) {
    if (text.empty()) return DelimiterNeighbour::whitespace;
    // The parser walks back over every continuation byte, however many, and decodes from the byte
    // it stops at; bytes after a whole code point are not looked at.
    std::size_t start = text.size() - 1;
    while (start > 0 && isContinuationByte(text[start])) --start;
    return delimiterNeighbour(static_cast<char32_t>(decode(text.substr(start))));
}

DelimiterNeighbour neighbourBeforeDelimiterRun(std::string_view text) {
    if (text.empty()) return DelimiterNeighbour::whitespace;
    // Tildes are invisible to delimiter runs: the walk back passes them as it passes continuation
    // bytes, and a tilde it ends on counts as white space.
    std::size_t start = text.size() - 1;
    while (start > 0 && (isContinuationByte(text[start]) || text[start] == '~')) --start;
    const int32_t codePoint = decode(text.substr(start));
    return codePoint == '~' ? DelimiterNeighbour::whitespace : delimiterNeighbour(static_cast<char32_t>(codePoint));
}

bool startsHTMLBlock(std::string_view line, bool atParagraphStart) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos || first > 3 || line[first] != '<') return false;
    const std::string text = scannable(line.substr(first));
    return _scan_html_block_start(bytes(text)) != 0 || (atParagraphStart && _scan_html_block_start_7(bytes(text)) != 0);
}

int htmlBlockKind(std::string_view firstLine) {
    const std::size_t first = firstLine.find_first_not_of(' ');
    if (first == std::string_view::npos || firstLine[first] != '<') return 0;
    const std::string text = scannable(firstLine.substr(first));
    if (const int32_t kind = _scan_html_block_start(bytes(text))) return kind;
    return _scan_html_block_start_7(bytes(text)) ? 7 : 0;
}

bool endsHTMLBlock(int kind, std::string_view line) {
    const std::string text = scannable(line);
    switch (kind) {
        case 1: return _scan_html_block_end_1(bytes(text)) != 0;
        case 2: return _scan_html_block_end_2(bytes(text)) != 0;
        case 3: return _scan_html_block_end_3(bytes(text)) != 0;
        case 4: return _scan_html_block_end_4(bytes(text)) != 0;
        case 5: return _scan_html_block_end_5(bytes(text)) != 0;
        default: return false;
    }
}

}  // namespace markdown::formatting
