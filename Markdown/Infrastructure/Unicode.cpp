#include "Markdown/Infrastructure/Unicode.h"

#include "Markdown/Infrastructure/FatalError.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace markdown::unicode {

bool isASCII(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t minimum;
        char32_t value;
        if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, value = c & 0x07;
        } else {
            return false;
        }
        if (size - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

namespace {

icu::UnicodeString decomposed(std::string_view text, const icu::Normalizer2& nfd) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = nfd.normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    if (U_FAILURE(status)) {
        fatalError("Unicode normalization failed");
    }
    return result;
}

}  // namespace

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    if (isASCII(a) && isASCII(b)) {
        return false;
    }
    if (a.size() > INT32_MAX || b.size() > INT32_MAX || !isValidUTF8(a) || !isValidUTF8(b)) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        fatalError("ICU's NFD normalizer is unavailable");
    }
    return decomposed(a, *nfd) == decomposed(b, *nfd);
}

std::string canonicalKey(std::string_view text) {
    if (isASCII(text) || text.size() > INT32_MAX || !isValidUTF8(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        fatalError("ICU's NFD normalizer is unavailable");
    }
    std::string key;
    decomposed(text, *nfd).toUTF8String(key);
    return key;
}

bool isWhiteSpace(char32_t codePoint) {
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_WHITE_SPACE);
}

bool isAlphabetic(char32_t codePoint) { return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ALPHABETIC); }

bool isNumeric(char32_t codePoint) {
    return u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isUppercase(char32_t codePoint) { return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_UPPERCASE); }

bool isSpaceSeparator(char32_t codePoint) { return u_charType(static_cast<UChar32>(codePoint)) == U_SPACE_SEPARATOR; }

std::optional<char32_t> firstCodePoint(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return lead;
    }
    // Only the first sequence is looked at, and at most four bytes of it.
    const std::string_view head = text.substr(0, 4);
    int32_t index = 0;
    UChar32 codePoint;
    U8_NEXT(reinterpret_cast<const uint8_t*>(head.data()), index, static_cast<int32_t>(head.size()), codePoint);
    return codePoint < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(codePoint);
}

std::optional<DecodedCodePoint> decodeFirstCodePoint(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return DecodedCodePoint{lead, 1};
    }
    const std::string_view head = text.substr(0, 4);
    int32_t index = 0;
    UChar32 codePoint;
    U8_NEXT(reinterpret_cast<const uint8_t*>(head.data()), index, static_cast<int32_t>(head.size()), codePoint);
    if (codePoint < 0) {
        return std::nullopt;
    }
    return DecodedCodePoint{static_cast<char32_t>(codePoint), static_cast<std::size_t>(index)};
}

void appendUTF8(std::string& text, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = 0xFFFD;
    }
    uint8_t bytes[4];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(codePoint));
    text.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

bool isIdentifierStart(char32_t codePoint) {
    const int32_t mask = U_GC_LU_MASK | U_GC_LL_MASK | U_GC_LT_MASK | U_GC_LM_MASK | U_GC_LO_MASK | U_GC_NL_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & mask) != 0;
}

bool isIdentifierPart(char32_t codePoint) {
    const int32_t mask = U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ND_MASK | U_GC_PC_MASK;
    return isIdentifierStart(codePoint) || (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & mask) != 0;
}

namespace {

icu::UnicodeString caseFolded(std::string_view text) {
    icu::UnicodeString result =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    result.foldCase(U_FOLD_CASE_DEFAULT);
    return result;
}

}  // namespace

bool containsIgnoringCase(std::string_view text, std::string_view query) {
    if (query.empty()) {
        return true;
    }
    if (text.size() > INT32_MAX || query.size() > INT32_MAX) {
        return false;
    }
    return caseFolded(text).indexOf(caseFolded(query)) >= 0;
}

struct GraphemeClusterIterator::ICUState {
    UText* utext = nullptr;
    UBreakIterator* breaks = nullptr;

    ~ICUState() {
        if (breaks) {
            ubrk_close(breaks);
        }
        if (utext) {
            utext_close(utext);
        }
    }
};

GraphemeClusterIterator::GraphemeClusterIterator(std::string_view text) : text_(text) {
    if (isASCII(text)) {
        return;
    }
    icu_ = std::make_unique<ICUState>();
    UErrorCode status = U_ZERO_ERROR;
    icu_->utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    icu_->breaks = ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        ubrk_setUText(icu_->breaks, icu_->utext, &status);
    }
    if (U_FAILURE(status)) {
        fatalError("ICU's grapheme cluster iterator is unavailable");
    }
}

GraphemeClusterIterator::~GraphemeClusterIterator() = default;

std::optional<GraphemeCluster> GraphemeClusterIterator::next() {
    if (position_ >= text_.size()) {
        return std::nullopt;
    }
    std::size_t end;
    if (!icu_) {
        end = position_ + 1;
        if (text_[position_] == '\r' && end < text_.size() && text_[end] == '\n') {
            ++end;
        }
    } else {
        // UTF-8 UText reports native indexes as byte offsets.
        const int32_t boundary = ubrk_following(icu_->breaks, static_cast<int32_t>(position_));
        end = boundary == UBRK_DONE ? text_.size() : static_cast<std::size_t>(boundary);
        if (end <= position_) {
            end = text_.size();
        }
    }
    GraphemeCluster cluster{text_.substr(position_, end - position_), position_};
    position_ = end;
    return cluster;
}

namespace {

/// The code point at `offset` and its length in bytes; an ill-formed sequence is U+FFFD.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t offset) {
    const std::string_view head = text.substr(offset, 4);
    int32_t index = 0;
    UChar32 codePoint;
    U8_NEXT(reinterpret_cast<const uint8_t*>(head.data()), index, static_cast<int32_t>(head.size()), codePoint);
    return {codePoint < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(codePoint), static_cast<std::size_t>(index)};
}

bool extendsPreviousCharacter(char32_t codePoint) {
    const int32_t property = u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return property == U_GCB_EXTEND || property == U_GCB_ZWJ || property == U_GCB_SPACING_MARK;
}

}  // namespace

std::size_t graphemeClusterEnd(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) {
        return text.size();
    }
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) {
        if (lead == '\r') {
            return offset + 1 < text.size() && text[offset + 1] == '\n' ? offset + 2 : offset + 1;
        }
        if (lead < 0x20 || lead == 0x7F) {
            return offset + 1;  // controls stand alone
        }
        // After an ASCII character only extending marks, joiners and spacing marks continue the
        // cluster: no ASCII character prepends, joins emoji, pairs as a regional indicator or
        // forms Hangul syllables.
        std::size_t end = offset + 1;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
            const auto [codePoint, length] = codePointAt(text, end);
            if (!extendsPreviousCharacter(codePoint)) {
                break;
            }
            end += length;
        }
        return end;
    }
    // ICU over a window that grows until the cluster ends inside it. The window always ends
    // before a lead byte, so the character after a boundary inside it is whole.
    std::size_t window = 64;
    for (;;) {
        std::size_t length = std::min(window, text.size() - offset);
        while (offset + length < text.size() && (static_cast<unsigned char>(text[offset + length]) & 0xC0) == 0x80) {
            ++length;
        }
        GraphemeClusterIterator clusters(text.substr(offset, length));
        const std::size_t end = offset + clusters.next()->text.size();
        if (end < offset + length || offset + length == text.size()) {
            return end;
        }
        window *= 2;
    }
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string result(text);
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return result;
    }
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

std::vector<GraphemeCluster> graphemeClusters(std::string_view text) {
    std::vector<GraphemeCluster> clusters;
    GraphemeClusterIterator iterator(text);
    while (auto cluster = iterator.next()) {
        clusters.push_back(*cluster);
    }
    return clusters;
}

namespace {

/// Whether a code point forms a grapheme cluster of its own in a text where no Hangul jamo stands:
/// of the cluster break classes Other, Control, CR and LF, which neither extend the character before
/// them nor join the next, or a Hangul syllable (LV, LVT), which joins only jamo. The common ranges
/// of those are answered without a property lookup: every code point below U+0300 (the first
/// combining mark), general punctuation up to U+2027 and from U+2030 to U+203F, CJK symbols and
/// punctuation and kana but for the marks U+302A to U+302F, U+3099 and U+309A, the CJK ideographs
/// of the basic block, the syllables, and the full-width forms before the marks U+FF9E and U+FF9F.
bool standsAloneWithoutJamo(UChar32 codePoint) {
    if (codePoint < 0x300) {
        return codePoint >= 0;
    }
    if ((codePoint >= 0x2010 && codePoint <= 0x2027) || (codePoint >= 0x2030 && codePoint <= 0x203F) ||
        (codePoint >= 0x3000 && codePoint <= 0x3029) || (codePoint >= 0x3030 && codePoint <= 0x3098) ||
        (codePoint >= 0x309B && codePoint <= 0x30FF) || (codePoint >= 0x4E00 && codePoint <= 0x9FFF) ||
        (codePoint >= 0xAC00 && codePoint <= 0xD7A3) || (codePoint >= 0xFF01 && codePoint <= 0xFF9D)) {
        return true;
    }
    switch (u_getIntPropertyValue(codePoint, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_CR:
        case U_GCB_LF:
        case U_GCB_LV:
        case U_GCB_LVT: return true;
        default: return false;
    }
}

}  // namespace

// Eight bytes at a time while they are ASCII without a carriage return, one cluster each; else
// code point by code point. A syllable counts alone only because a text with any jamo, the one
// thing that joins it, is left to the iterator.
std::optional<std::size_t> graphemeClusterCountWithoutJoins(std::string_view text) {
    if (text.size() > INT32_MAX) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::size_t count = 0;
    for (int32_t i = 0; i < length;) {
        // The last bytes of a text of eight or more are read as the end of its last eight, those
        // counted already shifted out (the bytes shifted in are zeros: ASCII, no carriage return).
        if (length >= 8) {
            const int32_t at = std::min(i, length - 8);
            const int32_t taken = std::min(8, length - i);
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            const auto counted = static_cast<unsigned>(i - at) * 8;
            word = std::endian::native == std::endian::little ? word >> counted : word << counted;
            constexpr uint64_t ones = 0x0101010101010101, highBits = 0x8080808080808080;
            const uint64_t carriageReturns = word ^ (ones * '\r');
            if (((word | ((carriageReturns - ones) & ~carriageReturns)) & highBits) == 0) {
                count += static_cast<std::size_t>(taken);
                i += taken;
                continue;
            }
        }
        if (bytes[i] < 0x80) {
            count += !(bytes[i] == '\r' && i + 1 < length && bytes[i + 1] == '\n');
            ++i;
            continue;
        }
        UChar32 codePoint;
        U8_NEXT(bytes, i, length, codePoint);
        if (!standsAloneWithoutJamo(codePoint)) {
            return std::nullopt;
        }
        ++count;
    }
    return count;
}

std::size_t graphemeClusterCount(std::string_view text) {
    if (const std::optional<std::size_t> count = graphemeClusterCountWithoutJoins(text)) {
        return *count;
    }
    std::size_t count = 0;
    GraphemeClusterIterator iterator(text);
    while (iterator.next()) {
        ++count;
    }
    return count;
}

}  // namespace markdown::unicode
