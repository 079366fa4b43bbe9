#include "Markdown/Formatter/LinePrinter.h"

#include "Markdown/Formatter/Internal/MarkdownEscaping.h"
#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace markdown {

namespace {

/// Whether a code point of three UTF-8 bytes is one of the common ones that neither extend the
/// character before them nor join the next: general punctuation (dashes, quotation marks, the
/// ellipsis), CJK symbols and punctuation, kana, CJK ideographs and full-width forms; the
/// combining marks among them (U+302A to U+302F, U+3099, U+309A, U+FF9E, U+FF9F) excluded.
bool standsAlone(char32_t codePoint) {
    return (codePoint >= 0x2010 && codePoint <= 0x2027) || (codePoint >= 0x2030 && codePoint <= 0x203F) ||
           (codePoint >= 0x3000 && codePoint <= 0x3029) || (codePoint >= 0x3030 && codePoint <= 0x3098) ||
           (codePoint >= 0x309B && codePoint <= 0x30FF) || (codePoint >= 0x4E00 && codePoint <= 0x9FFF) ||
           (codePoint >= 0xFF01 && codePoint <= 0xFF9D);
}

}  // namespace

// Text whose code points are all below U+0300 (no combining marks, no joiners, no prefixes there)
// or of the common ones that stand alone has one character per code point, a carriage return
// before a line feed aside; anything else is counted by ICU.
int64_t LinePrinter::characterCount(std::string_view text) {
    int64_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Eight bytes at a time while they are ASCII without a carriage return: one character each.
        // The last ones of a text of eight or more are read as the end of its last eight, those
        // counted already shifted out (the bytes shifted in are zeros: ASCII, no carriage return).
        if (text.size() >= 8) {
            const std::size_t at = std::min(i, text.size() - 8);
            const std::size_t bytes = std::min<std::size_t>(8, text.size() - i);
            uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            const unsigned counted = static_cast<unsigned>(i - at) * 8;
            word = std::endian::native == std::endian::little ? word >> counted : word << counted;
            constexpr uint64_t ones = 0x0101010101010101, highBits = 0x8080808080808080;
            const uint64_t carriageReturns = word ^ (ones * '\r');
            if (((word | ((carriageReturns - ones) & ~carriageReturns)) & highBits) == 0) {
                count += static_cast<int64_t>(bytes);
                i += bytes;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            count += !(byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
            ++i;
        } else if (byte >= 0xC2 && byte < 0xCC && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // U+0080 to U+02FF.
            ++count;
            i += 2;
        } else if ((byte & 0xF0) == 0xE0 && i + 2 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80 &&
                   standsAlone((char32_t{byte} & 0x0F) << 12 |
                               (char32_t{static_cast<unsigned char>(text[i + 1])} & 0x3F) << 6 |
                               (char32_t{static_cast<unsigned char>(text[i + 2])} & 0x3F))) {
            ++count;
            i += 3;
        } else {
            return static_cast<int64_t>(unicode::graphemeClusterCount(text));
        }
    }
    return count;
}

void LinePrinter::grow(std::size_t bytes) {
    // Most outputs are short: the first growth past the string's own room takes enough for a few
    // lines, where doubling from there would take several steps.
    constexpr std::size_t firstRoom = 128;
    result_.reserve(std::max({result_.size() + bytes, 2 * result_.capacity(), firstRoom}));
}

void LinePrinter::append(std::string_view text, int64_t length) {
    makeRoom(text.size());
    result_ += text;
    state_.resultBytes = result_.size();
    state_.currentLength += length;
    state_.lastLineLength += length;
}

void LinePrinter::ensurePendingNewlines(int64_t atLeast) {
    state_.queuedNewlines += std::max<int64_t>(0, atLeast - (state_.queuedNewlines + state_.newlineStreak));
}

void LinePrinter::writeQueuedNewlines(const Markup& element, const Prefixes& prefixes) {
    const std::string& prefix = prefixes.linePrefixOf(element);
    const int64_t prefixLength = characterCount(prefix);
    makeRoom(static_cast<std::size_t>(state_.queuedNewlines) * (1 + prefix.size()));
    for (int64_t i = 0; i < state_.queuedNewlines; ++i) {
        result_ += '\n';
        result_ += prefix;
    }
    state_.resultBytes = result_.size();
    state_.currentLength += state_.queuedNewlines * (1 + prefixLength);
    state_.lineNumber += state_.queuedNewlines;
    state_.newlineStreak += state_.queuedNewlines;
    state_.lastLineLength = prefixLength;
    state_.queuedNewlines = 0;
    state_.atLineStart = true;
    state_.afterListMarker = false;
}

void LinePrinter::print(std::string_view text, const Markup& element, const Prefixes& prefixes) {
    addressPendingNewlines(element, prefixes);
    if (result_.empty()) {
        const std::string& prefix = prefixes.linePrefixOf(element);
        append(prefix, characterCount(prefix));
    }
    append(text, characterCount(text));
    state_.newlineStreak = 0;
    if (!text.empty()) {
        state_.atLineStart = false;
        state_.afterListMarker = false;
    }
}

void LinePrinter::printLines(std::string_view text, const Markup& element, const Prefixes& prefixes) {
    if (text.empty()) {
        return;
    }
    // print and queueNewline line by line, with the element's prefix asked for once.
    const std::string& prefix = prefixes.linePrefixOf(element);
    const int64_t prefixLength = characterCount(prefix);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (result_.empty()) {
            print(line, element, prefixes);
        } else {
            for (; state_.queuedNewlines > 0; --state_.queuedNewlines) {
                result_ += '\n';
                result_ += prefix;
                state_.currentLength += 1 + prefixLength;
                ++state_.lineNumber;
                ++state_.newlineStreak;
                state_.lastLineLength = prefixLength;
                state_.atLineStart = true;
                state_.afterListMarker = false;
            }
            append(line, characterCount(line));
            state_.newlineStreak = 0;
            if (!line.empty()) {
                state_.atLineStart = false;
                state_.afterListMarker = false;
            }
        }
        queueNewline();
        start = end + 1;
    }
}

void LinePrinter::printWithoutPrefix(std::string_view text) {
    if (state_.queuedNewlines > 0) {
        result_.append(static_cast<std::size_t>(state_.queuedNewlines), '\n');
        state_.currentLength += state_.queuedNewlines;
        state_.lineNumber += state_.queuedNewlines;
        state_.newlineStreak += state_.queuedNewlines;
        state_.lastLineLength = 0;
        state_.queuedNewlines = 0;
    }
    append(text, characterCount(text));
    state_.newlineStreak = 0;
    state_.atLineStart = text.empty();
    state_.afterListMarker = false;
}

void LinePrinter::printContent(std::string_view text, const Markup& element, const Prefixes& prefixes) {
    addressPendingNewlines(element, prefixes);
    if (state_.atLineStart && escaping::mayOpenBlock(text)) {
        print(escaping::escapeLineStart(text, state_.afterListMarker), element, prefixes);
    } else {
        print(text, element, prefixes);
    }
}

void LinePrinter::finishWritten(std::size_t begin) {
    if (state_.atLineStart && escaping::mayOpenBlock(std::string_view(result_).substr(begin))) {
        std::string escaped =
            escaping::escapeLineStart(std::string_view(result_).substr(begin), state_.afterListMarker);
        result_.resize(begin);
        result_ += escaped;
    }
    const std::string_view text = std::string_view(result_).substr(begin);
    const int64_t length = characterCount(text);
    state_.resultBytes = result_.size();
    state_.currentLength += length;
    state_.lastLineLength += length;
    state_.newlineStreak = 0;
    if (!text.empty()) {
        state_.atLineStart = false;
        state_.afterListMarker = false;
    }
}

void LinePrinter::softWrapPrint(std::string_view text, const Markup& element, const Prefixes& prefixes,
                                const MarkupFormatterOptions::PreferredLineLimit* limit) {
    if (!limit) {
        printContent(text, element, prefixes);
        return;
    }
    using SplittingElement = MarkupFormatterOptions::PreferredLineLimit::SplittingElement;
    const std::string_view marker = limit->lineSplittingElement == SplittingElement::hardBreak ? "  " : "";
    const int64_t maxLength = limit->maxLength;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t end = text.find_first_of(" \t", start);
        const std::string_view word = text.substr(start, end == std::string_view::npos ? end : end - start);
        const int64_t length = characterCount(word);
        if (first) {
            // A word that starts a line anyway is not measured against the line those newlines end;
            // and a line breaks only where the text has a space, since a newline reads back as one.
            if (state_.queuedNewlines == 0 && !word.empty() && !state_.atLineStart &&
                endsWithSpace(state_.resultBytes) && state_.lastLineLength + length >= maxLength) {
                queueNewline();
            }
            first = false;
        } else if (state_.queuedNewlines > 0) {
            // The break stands for one space; a further one starts the new line.
            printContent(" ", element, prefixes);
        } else if (state_.lastLineLength + length + static_cast<int64_t>(marker.size()) + 1 >= maxLength) {
            print(marker, element, prefixes);
            queueNewline();
        } else {
            printContent(" ", element, prefixes);
        }
        if (!word.empty()) {
            printContent(word, element, prefixes);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

void LinePrinter::setLineStart(bool atLineStart, bool afterListMarker) {
    state_.atLineStart = atLineStart;
    state_.afterListMarker = afterListMarker;
}

void LinePrinter::restoreState(const State& saved) {
    precondition(saved.resultBytes <= result_.size(), "Cannot restore a formatter state from a longer output");
    result_.resize(saved.resultBytes);
    state_ = saved;
}

void LinePrinter::dropTrailingWhitespace() {
    while (!result_.empty() && (result_.back() == ' ' || result_.back() == '\t')) {
        result_.pop_back();
        --state_.currentLength;
        --state_.lastLineLength;
    }
    state_.resultBytes = result_.size();
}

bool LinePrinter::endsWithSpace(std::size_t bytes) const {
    return bytes > 0 && (result_[bytes - 1] == ' ' || result_[bytes - 1] == '\t');
}

}  // namespace markdown
