// One line of the block-directive pre-parser's input with a parse position that lexing moves
// forward. Characters are extended grapheme clusters; positions and columns are UTF-8 bytes.
#pragma once

#include "Markdown/Infrastructure/SourceLocation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace markdown {

/// A plain value: to try a lex without committing, copy the line and lex the copy.
class TrimmedLine {
public:
    /// What one lexing operation consumed: a view into the line's text and, when the line has a
    /// number, its source range.
    struct Lex {
        std::string_view text;
        std::optional<SourceRange> range;

        /// Texts equal by canonical equivalence and equal ranges.
        friend bool operator==(const Lex& a, const Lex& b);
    };

    /// A line viewing `untrimmedText` (without its line break), parsed from its start. The text
    /// must outlive the line and every lex taken from it.
    TrimmedLine(std::string_view untrimmedText, std::optional<int64_t> lineNumber,
                std::optional<SourceURL> source = std::nullopt)
        : text_(untrimmedText), lineNumber_(lineNumber), source_(std::move(source)) {}

    /// The same line with its text cut at byte `end` and its parse position at byte `parseIndex`
    /// (both within the text).
    TrimmedLine slice(std::size_t parseIndex, std::size_t end) const;

    std::string_view untrimmedText() const { return text_; }
    /// Byte offset in untrimmedText where reading continues.
    std::size_t parseIndex() const { return parseIndex_; }
    /// The text from the parse position to the end of the line.
    std::string_view rest() const { return text_.substr(parseIndex_); }
    const std::optional<int64_t>& lineNumber() const { return lineNumber_; }
    const std::optional<SourceURL>& source() const { return source_; }

    /// The line number and the byte column of the parse position; absent without a line number.
    std::optional<SourceLocation> location() const;

    /// The next `count` characters, or the whole rest when it is shorter. Nothing (and no move)
    /// for a count of 0 or less or an empty result, unless `allowEmpty`; a negative count with
    /// `allowEmpty` stops the program.
    std::optional<Lex> take(int64_t count, bool allowEmpty = false);
    /// The leading spaces and tabs of the rest, at most `maxLength` of them when given.
    std::optional<Lex> lexWhitespace(std::optional<int64_t> maxLength = std::nullopt);
    /// Moves past the leading spaces and tabs of the rest, as lexWhitespace() does.
    void skipWhitespace() {
        while (isWhitespaceAt(parseIndex_)) {
            ++parseIndex_;
        }
    }
    /// The characters before the first one equal to `character` (all of them when it does not
    /// occur); `character` itself stays.
    std::optional<Lex> lexUntil(std::string_view character);
    /// `literal` when the rest starts with it, character by character.
    std::optional<Lex> lex(std::string_view literal);
    /// Moves past `literal` as lex() does; whether it did.
    bool skip(std::string_view literal) {
        if (literal.empty() || !restStartsWith(literal)) {
            return false;
        }
        parseIndex_ += literal.size();
        return true;
    }

    /// The characters from the parse position for which `keeps` (given each character's text)
    /// holds, up to the first for which it does not; nothing when that is the first.
    template <class Predicate>
    std::optional<Lex> lexWhile(Predicate keeps) {
        const std::size_t end = endOfCharactersWhere(keeps);
        if (end == parseIndex_) {
            return std::nullopt;
        }
        return lexTo(end);
    }
    /// Moves past the characters lexWhile() would take; whether there were any.
    template <class Predicate>
    bool skipWhile(Predicate keeps) {
        const std::size_t end = endOfCharactersWhere(keeps);
        const bool moved = end != parseIndex_;
        parseIndex_ = end;
        return moved;
    }

    /// Whether the rest starts with `literal`, character by character.
    bool restStartsWith(std::string_view literal) const { return startsWithAt(parseIndex_, literal); }
    /// Whether the rest starts, after its leading spaces and tabs, with `literal`.
    bool startsAfterWhitespace(std::string_view literal) const { return startsWithAt(afterWhitespace(), literal); }
    /// Whether the rest holds nothing but spaces and tabs.
    bool restIsBlank() const { return afterWhitespace() == text_.size(); }
    /// The leading whitespace of the whole line in columns: a space adds 1, a tab moves to the next
    /// multiple of 4.
    int64_t indentationColumnCount() const;
    /// Whether the rest, after whitespace, starts with three backticks or three tildes.
    bool isProbablyCodeFence() const {
        const std::size_t position = afterWhitespace();
        return startsWithAt(position, "```") || startsWithAt(position, "~~~");
    }

    /// Where a list item's content starts on a line of `text` read from byte `from`: past one or more
    /// item markers ("-", "+", "*", or one to nine digits and "." or ")"), each followed by one to
    /// four columns of spaces and tabs (more would make the content indented code). The byte offset
    /// and the column (counted from the start of `text`) of the content; nothing without a marker.
    /// Bytes only: a marker or space that a mark extends is taken as it is.
    struct ListItemContent {
        std::size_t offset = 0;
        int64_t column = 0;
    };
    static std::optional<ListItemContent> listItemContent(std::string_view text, std::size_t from = 0);
    /// The column after a character at `column`: a tab moves to the next multiple of 4, anything
    /// else one on.
    static constexpr int64_t nextColumn(char c, int64_t column) {
        return c == '\t' ? (column / 4 + 1) * 4 : column + 1;
    }
    /// The run of three or more backticks or tildes that `text` starts with: its character and length.
    struct CodeFenceRun {
        char character = '`';
        std::size_t length = 0;
    };
    static std::optional<CodeFenceRun> codeFenceRun(std::string_view text) {
        if (text.empty() || (text[0] != '`' && text[0] != '~')) {
            return std::nullopt;
        }
        const std::size_t length = std::min(text.find_first_not_of(text[0]), text.size());
        return length >= 3 ? std::optional<CodeFenceRun>(CodeFenceRun{text[0], length}) : std::nullopt;
    }
    /// A code fence that opens a list item's content in `text` from `from` on (see listItemContent()):
    /// the content's column and the fence's run; nothing when that is no such line.
    struct ListItemCodeFence {
        int64_t column = 0;
        CodeFenceRun run;
    };
    static std::optional<ListItemCodeFence> listItemCodeFence(std::string_view text, std::size_t from = 0) {
        const std::optional<ListItemContent> content = listItemContent(text, from);
        if (!content) {
            return std::nullopt;
        }
        const std::optional<CodeFenceRun> run = codeFenceRun(text.substr(content->offset));
        return run ? std::optional<ListItemCodeFence>(ListItemCodeFence{content->column, *run}) : std::nullopt;
    }
    /// The same for the rest of the line.
    std::optional<ListItemCodeFence> listItemCodeFence() const { return listItemCodeFence(text_, parseIndex_); }
    /// Whether the rest closes a fence opened by `opening` whose content starts at column
    /// `contentColumn`: indented less than four columns past it, a run of the same character at
    /// least as long, and nothing after it but spaces and tabs.
    bool closesCodeFence(CodeFenceRun opening, int64_t contentColumn) const {
        if (indentationColumnCount() - contentColumn > 3) {
            return false;
        }
        const std::string_view rest = text_.substr(afterWhitespace());
        const std::optional<CodeFenceRun> run = codeFenceRun(rest);
        return run && run->character == opening.character && run->length >= opening.length &&
               rest.find_first_not_of(" \t", run->length) == std::string_view::npos;
    }

    /// Byte offset just past the character at `offset` of the line's text.
    std::size_t characterEnd(std::size_t offset) const {
        // An ASCII character other than CR is a character of its own before another ASCII one.
        if (offset + 1 < text_.size() && static_cast<unsigned char>(text_[offset]) < 0x80 &&
            static_cast<unsigned char>(text_[offset + 1]) < 0x80 && text_[offset] != '\r') {
            return offset + 1;
        }
        return characterEndAfterAnyByte(offset);
    }
    /// Whether the character at `offset` is a space or a tab.
    bool isWhitespaceAt(std::size_t offset) const {
        if (offset >= text_.size() || (text_[offset] != ' ' && text_[offset] != '\t')) {
            return false;
        }
        // Only a mark after it can make a space or tab part of a longer character.
        return offset + 1 == text_.size() || static_cast<unsigned char>(text_[offset + 1]) < 0x80 ||
               characterEnd(offset) == offset + 1;
    }

private:
    /// characterEnd() for every character: by the grapheme rules.
    std::size_t characterEndAfterAnyByte(std::size_t offset) const;
    /// Where the characters from the parse position for which `keeps` holds end.
    template <class Predicate>
    std::size_t endOfCharactersWhere(Predicate& keeps) const {
        std::size_t end = parseIndex_;
        while (end < text_.size()) {
            const std::size_t next = characterEnd(end);
            if (!keeps(std::string_view(text_.data() + end, next - end))) {
                break;
            }
            end = next;
        }
        return end;
    }
    /// Where the rest's leading spaces and tabs end.
    std::size_t afterWhitespace() const {
        std::size_t position = parseIndex_;
        while (isWhitespaceAt(position)) {
            ++position;
        }
        return position;
    }
    /// Whether the text from byte `position` starts with `literal`, character by character.
    bool startsWithAt(std::size_t position, std::string_view literal) const {
        if (position > text_.size() ||
            !std::string_view(text_.data() + position, text_.size() - position).starts_with(literal)) {
            return false;
        }
        // ASCII characters other than CR stand alone before an ASCII character.
        const std::size_t end = position + literal.size();
        if (end == text_.size() || static_cast<unsigned char>(text_[end]) < 0x80) {
            bool standAlone = true;
            for (const char c : literal) {
                standAlone = standAlone && static_cast<unsigned char>(c) < 0x80 && c != '\r';
            }
            if (standAlone) {
                return true;
            }
        }
        return endsACharacter(position, end);
    }
    /// Whether characters read from `position` end exactly at `end`.
    bool endsACharacter(std::size_t position, std::size_t end) const;
    /// Consumes the bytes up to `end`.
    Lex lexTo(std::size_t end);

    std::string_view text_;
    std::size_t parseIndex_ = 0;
    std::optional<int64_t> lineNumber_;
    std::optional<SourceURL> source_;
};

}  // namespace markdown
