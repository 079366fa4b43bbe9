#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"

#include "Markdown/Parser/Internal/CMarkGFM.h"

#include <cstdint>
#include <string>

// The parser's own classes and scanners, which its headers do not publish.
extern "C" {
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

/// The first code point of a UTF-8 text, U+FFFD for a byte that does not begin a whole one.
char32_t decode(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return lead;
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || static_cast<std::size_t>(length) > text.size() || lead > 0xF4) return 0xFFFD;
    char32_t value = lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if ((byte & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (byte & 0x3F);
    }
    return value;
}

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
    return text.empty() ? DelimiterNeighbour::whitespace : delimiterNeighbour(decode(text));
}

DelimiterNeighbour neighbourAtEnd(std::string_view text) {
    if (text.empty()) return DelimiterNeighbour::whitespace;
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::string_view last = text.substr(start);
    const char32_t codePoint = decode(last);
    // A sequence cut short, or bytes after a whole code point, read as the replacement character.
    if (codePoint != 0xFFFD && codePoint >= 0x80) {
        const std::size_t length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
        if (length != last.size()) return delimiterNeighbour(0xFFFD);
    }
    return delimiterNeighbour(codePoint);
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
