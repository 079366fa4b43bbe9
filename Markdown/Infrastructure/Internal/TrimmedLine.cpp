/*
 * Cuts lexes from a line. Each lexing operation finds an end byte and hands it to lexTo, which
 * takes the text, records its source range when the line has a number, and moves the parse
 * position. Character boundaries come from grapheme-cluster rules behind the header's ASCII
 * shortcut. listItemContent and indentationColumnCount count columns with nextColumn, where a tab
 * moves to the next multiple of 4.
 */
#include "Markdown/Infrastructure/Internal/TrimmedLine.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"

namespace markdown {

// Canonical equivalence lets a precomposed letter equal the same letter written with a combining
// mark; ranges must match exactly.
bool operator==(const TrimmedLine::Lex& a, const TrimmedLine::Lex& b) {
    return a.range == b.range && unicode::canonicallyEquivalent(a.text, b.text);
}

// Cuts only the end: bytes before parseIndex stay in the text, so columns still count from the
// line's start.
TrimmedLine TrimmedLine::slice(std::size_t parseIndex, std::size_t end) const {
    precondition(parseIndex <= end && end <= text_.size(), "A line slice lies outside the line");
    TrimmedLine line = *this;
    line.text_ = text_.substr(0, end);
    line.parseIndex_ = parseIndex;
    return line;
}

std::optional<SourceLocation> TrimmedLine::location() const {
    if (!lineNumber_) {
        return std::nullopt;
    }
    // The column is 1-based and counts bytes.
    return SourceLocation(*lineNumber_, static_cast<int64_t>(parseIndex_) + 1, source_);
}

std::size_t TrimmedLine::characterEndAfterAnyByte(std::size_t offset) const {
    return unicode::graphemeClusterEnd(text_, offset);
}

// The range runs from the old parse position to `end`, both as 1-based byte columns; e.g. lexing
// bytes 2 to 5 gives columns 3 to 6.
TrimmedLine::Lex TrimmedLine::lexTo(std::size_t end) {
    Lex lex{text_.substr(parseIndex_, end - parseIndex_), std::nullopt};
    if (lineNumber_) {
        lex.range.emplace(SourceLocation(*lineNumber_, static_cast<int64_t>(parseIndex_) + 1, source_),
                          SourceLocation(*lineNumber_, static_cast<int64_t>(end) + 1, source_));
    }
    parseIndex_ = end;
    return lex;
}

std::optional<TrimmedLine::Lex> TrimmedLine::take(int64_t count, bool allowEmpty) {
    // A count of 0 or less without allowEmpty returns here, before the precondition, so a negative
    // count stops the program only with allowEmpty.
    if (!allowEmpty && count <= 0) {
        return std::nullopt;
    }
    precondition(count >= 0, "A line cannot take a negative number of characters");
    std::size_t end = parseIndex_;
    // Stops at the line's end, so a count beyond the rest takes the whole rest.
    for (int64_t taken = 0; taken < count && end < text_.size(); ++taken) {
        end = characterEnd(end);
    }
    if (!allowEmpty && end == parseIndex_) {
        return std::nullopt;
    }
    return lexTo(end);
}

std::optional<TrimmedLine::Lex> TrimmedLine::lexWhitespace(std::optional<int64_t> maxLength) {
    std::size_t end = parseIndex_;
    // maxLength counts bytes, so a tab counts as one, not as its columns.
    for (int64_t count = 0; (!maxLength || count < *maxLength) && isWhitespaceAt(end); ++count) {
        ++end;
    }
    if (end == parseIndex_) {
        return std::nullopt;
    }
    return lexTo(end);
}

std::optional<TrimmedLine::Lex> TrimmedLine::lexUntil(std::string_view character) {
    // Compares whole characters, so an "e" carrying a combining mark does not stop the lex at "e".
    return lexWhile([character](std::string_view next) { return next != character; });
}

bool TrimmedLine::endsACharacter(std::size_t position, std::size_t end) const {
    // The last character of what lies between must not be extended by what follows it.
    while (position < end) {
        position = characterEnd(position);
    }
    return position == end;
}

std::optional<TrimmedLine::Lex> TrimmedLine::lex(std::string_view literal) {
    // An empty literal never matches, so lex("") cannot give an empty Lex.
    if (literal.empty() || !restStartsWith(literal)) {
        return std::nullopt;
    }
    return lexTo(parseIndex_ + literal.size());
}

// Markers may be nested on one line. E.g. "- 1. x" passes "-" and a space (content at column 2),
// then "1." and a space, and returns offset 5, column 5.
std::optional<TrimmedLine::ListItemContent> TrimmedLine::listItemContent(std::string_view text, std::size_t from) {
    int64_t column = 0;
    const auto advance = [&column](char c) {
        // A tab moves to the next multiple of 4; the bytes that continue a UTF-8 sequence take none.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            column = nextColumn(c, column);
        }
    };
    std::size_t position = 0;
    // Bytes before `from` are counted too, so the column is measured from the start of `text`.
    for (; position < from && position < text.size(); ++position) {
        advance(text[position]);
    }
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) {
        advance(text[position++]);
    }
    std::optional<ListItemContent> content;
    while (position < text.size()) {
        std::size_t end = position;
        if (text[end] == '-' || text[end] == '+' || text[end] == '*') {
            ++end;
        } else {
            // At most nine digits; with a tenth, the byte after the ninth is no '.' or ')' and the
            // search ends.
            while (end < text.size() && end - position < 9 && text[end] >= '0' && text[end] <= '9') {
                ++end;
            }
            if (end == position || end == text.size() || (text[end] != '.' && text[end] != ')')) {
                break;
            }
            ++end;
        }
        for (std::size_t marker = position; marker < end; ++marker) {
            advance(text[marker]);
        }
        const int64_t markerEnd = column;
        std::size_t contentStart = end;
        while (contentStart < text.size() && (text[contentStart] == ' ' || text[contentStart] == '\t')) {
            advance(text[contentStart++]);
        }
        // A marker with no space after it ("-x" or "-" at the end) or with more than four columns
        // of space ends the search; the content found before it stands.
        if (contentStart == end || column - markerEnd > 4) {
            break;
        }
        position = contentStart;
        content = ListItemContent{position, column};
    }
    return content;
}

// Counts from the start of the line, not from the parse position; e.g. " \t x" gives 1, then 4 for
// the tab, then 5.
int64_t TrimmedLine::indentationColumnCount() const {
    int64_t columns = 0;
    for (std::size_t position = 0; isWhitespaceAt(position); ++position) {
        columns = nextColumn(text_[position], columns);
    }
    return columns;
}

}  // namespace markdown
