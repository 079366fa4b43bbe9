/*
 * Carries out the printing that LinePrinter declares. Every print first writes the newlines queued
 * since the last text, each followed by the prefix that Prefixes gives for the element, then
 * appends the text and advances the State counters with it. Content that begins a line of block
 * content is escaped where it could open a block, whether it is passed in or written straight into
 * the output by a callback. Soft wrapping splits text at spaces and tabs and queues a newline in
 * place of a space. restoreState and dropTrailingWhitespace take output back and keep the counters
 * in step.
 */
#include "Markdown/Formatter/LinePrinter.h"

#include "Markdown/Formatter/Internal/MarkdownEscaping.h"
#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <algorithm>

namespace markdown {

int64_t LinePrinter::characterCount(std::string_view text) {
    // Counts extended grapheme clusters, so a letter followed by a combining accent counts as one
    // character.
    return static_cast<int64_t>(unicode::graphemeClusterCount(text));
}

void LinePrinter::grow(std::size_t bytes) {
    // Most outputs are short: the first growth past the string's own room takes enough for a few
    // lines, where doubling from there would take several steps.
    constexpr std::size_t firstRoom = 128;
    // For example, with 100 bytes held in a capacity of 120, asking for 50 more reserves max(150,
    // 240, 128) = 240.
    result_.reserve(std::max({result_.size() + bytes, 2 * result_.capacity(), firstRoom}));
}

void LinePrinter::append(std::string_view text, int64_t length) {
    makeRoom(text.size());
    result_ += text;
    // resultBytes mirrors the byte size, so a saved State records exactly where restoreState cuts
    // the output back to.
    state_.resultBytes = result_.size();
    state_.currentLength += length;
    state_.lastLineLength += length;
}

void LinePrinter::ensurePendingNewlines(int64_t atLeast) {
    // Newlines already written in a row count toward the request. With one queued and a streak of
    // one, asking for 2 adds nothing; with neither, it queues 2.
    state_.queuedNewlines += std::max<int64_t>(0, atLeast - (state_.queuedNewlines + state_.newlineStreak));
}

void LinePrinter::writeQueuedNewlines(const Markup& element, const Prefixes& prefixes) {
    const std::string& prefix = prefixes.linePrefixOf(element);
    const int64_t prefixLength = lengthOf(prefix);
    // Reserves room for every newline and its prefix at once, so the loop never grows the string.
    makeRoom(static_cast<std::size_t>(state_.queuedNewlines) * (1 + prefix.size()));
    for (int64_t i = 0; i < state_.queuedNewlines; ++i) {
        result_ += '\n';
        result_ += prefix;
    }
    state_.resultBytes = result_.size();
    // Each newline counts as one character, plus the length of the prefix written after it.
    state_.currentLength += state_.queuedNewlines * (1 + prefixLength);
    state_.lineNumber += state_.queuedNewlines;
    state_.newlineStreak += state_.queuedNewlines;
    state_.lastLineLength = prefixLength;
    state_.queuedNewlines = 0;
    state_.atLineStart = true;
    state_.afterListMarker = false;
}

void LinePrinter::printCounted(std::string_view text, int64_t length, const Markup& element,
                               const Prefixes& prefixes) {
    addressPendingNewlines(element, prefixes);
    // The first print into an empty output has no queued newline to carry its line's prefix, so
    // the prefix is written here.
    if (result_.empty()) {
        const std::string& prefix = prefixes.linePrefixOf(element);
        append(prefix, lengthOf(prefix));
    }
    append(text, length);
    state_.newlineStreak = 0;
    // An empty text leaves the line-start flags alone, so the next text is still checked for
    // escaping as a line start.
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
    const int64_t prefixLength = lengthOf(prefix);
    for (std::size_t start = 0; start < text.size();) {
        // find gives npos when no line feed is left, and min clamps it to the end. For "a\n\nb"
        // the lines are "a", "" and "b". For "a\n" the only line is "a", because start then equals
        // the size and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (result_.empty()) {
            // The first line of an empty output goes through print, which writes the first line's
            // prefix.
            print(line, element, prefixes);
        } else {
            // Does what writeQueuedNewlines does, but reuses the prefix fetched once for the whole
            // text.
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
            append(line, lengthOf(line));
            state_.newlineStreak = 0;
            if (!line.empty()) {
                state_.atLineStart = false;
                state_.afterListMarker = false;
            }
        }
        // Every line, the last included, leaves one newline queued for the next print.
        queueNewline();
        start = end + 1;
    }
}

void LinePrinter::printWithoutPrefix(std::string_view text) {
    if (state_.queuedNewlines > 0) {
        // Bare line feeds carry no prefix, so the new line's length starts at zero.
        result_.append(static_cast<std::size_t>(state_.queuedNewlines), '\n');
        state_.currentLength += state_.queuedNewlines;
        state_.lineNumber += state_.queuedNewlines;
        state_.newlineStreak += state_.queuedNewlines;
        state_.lastLineLength = 0;
        state_.queuedNewlines = 0;
    }
    append(text, lengthOf(text));
    state_.newlineStreak = 0;
    state_.atLineStart = text.empty();
    state_.afterListMarker = false;
}

void LinePrinter::printContent(std::string_view text, const Markup& element, const Prefixes& prefixes) {
    addressPendingNewlines(element, prefixes);
    // afterListMarker is passed on so that the escape can take into account a line that starts
    // right after a list marker.
    if (state_.atLineStart && escaping::mayOpenBlock(text)) {
        print(escaping::escapeLineStart(text, state_.afterListMarker), element, prefixes);
    } else {
        print(text, element, prefixes);
    }
}

void LinePrinter::finishWritten(std::size_t begin) {
    // The callback has already appended the text, so the check, the escape and the counting all
    // run afterwards over the bytes from begin. An escape replaces those bytes in place.
    if (state_.atLineStart && escaping::mayOpenBlock(std::string_view(result_).substr(begin))) {
        std::string escaped =
            escaping::escapeLineStart(std::string_view(result_).substr(begin), state_.afterListMarker);
        result_.resize(begin);
        result_ += escaped;
    }
    const std::string_view text = std::string_view(result_).substr(begin);
    const int64_t length = lengthOf(text);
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
    // Under hardBreak, two spaces go before each break the wrap makes, so the break reads back as
    // a hard line break.
    const std::string_view marker = limit->lineSplittingElement == SplittingElement::hardBreak ? "  " : "";
    const int64_t maxLength = limit->maxLength;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        // Each single space or tab separates two words. Consecutive separators yield empty words,
        // so every separator comes out as one space or as one break.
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
    // A saved state past the current end cannot be restored: the output can only be cut back.
    precondition(saved.resultBytes <= result_.size(), "Cannot restore a formatter state from a longer output");
    result_.resize(saved.resultBytes);
    state_ = saved;
}

void LinePrinter::dropTrailingWhitespace() {
    while (!result_.empty() && (result_.back() == ' ' || result_.back() == '\t')) {
        result_.pop_back();
        // A space or a tab is one byte and one character, so each one taken off shortens both
        // lengths by one.
        --state_.currentLength;
        --state_.lastLineLength;
    }
    state_.resultBytes = result_.size();
}

bool LinePrinter::endsWithSpace(std::size_t bytes) const {
    // Taking a byte count lets a caller ask about the output as it stood at a saved state's
    // resultBytes.
    return bytes > 0 && (result_[bytes - 1] == ' ' || result_[bytes - 1] == '\t');
}

}  // namespace markdown
