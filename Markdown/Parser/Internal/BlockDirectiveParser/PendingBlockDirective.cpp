/*
 * Reads a block directive's header as a state machine. opening() finds "@" and a name, then hands
 * the same line to parseArgumentsStart, and each step passes its advanced copy of the line on to
 * the next state as far as the line allows. Every step moves parseState and endLocation forward.
 * Text left on a line is kept, by where it stands, as textAfterHeader, pendingLine or
 * trailingLine. require() stops the program when a step is called in another state.
 */
#include "Markdown/Parser/Internal/BlockDirectiveParser/PendingBlockDirective.h"

#include "Markdown/Base/Internal/DirectiveArgumentsEnd.h"
#include "Markdown/Infrastructure/FatalError.h"

namespace markdown {

namespace {

/// Where the line's parse position stands.
SourceLocation here(const TrimmedLine& line) {
    // Stops the program on a line without a number, since location() is dereferenced unchecked.
    precondition(line.lineNumber().has_value(), "Block directive lines must carry line numbers");
    return *line.location();
}

/// The last character of a line's rest that is not a space or a tab (start and end at the line's
/// end when there is none), and the end of the rest's content before the whitespace that precedes
/// it (the parse position when there is none).
struct LastCharacter {
    std::size_t start;
    std::size_t end;
    std::size_t contentEnd;
};

LastCharacter lastCharacter(const TrimmedLine& line) {
    const std::string_view text = line.untrimmedText();
    const std::size_t from = line.parseIndex();
    const auto isBlank = [text](std::size_t i) { return text[i] == ' ' || text[i] == '\t'; };
    // ORing every byte keeps the result below 0x80 only when all bytes are ASCII, as each byte of
    // a multi-byte UTF-8 character has its high bit set.
    unsigned char bits = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        bits |= static_cast<unsigned char>(text[i]);
    }
    if (bits < 0x80 && text.find('\r', from) == std::string_view::npos) {
        // ASCII other than CR: every byte is a character, and the line can be read from its end.
        std::size_t last = text.size();
        while (last > from && isBlank(last - 1)) {
            --last;
        }
        if (last == from) {
            return {text.size(), text.size(), from};
        }
        // For a rest "a }  " read from 0, last stops at 3, so the character is "}" at 2..3, and
        // before stops at 1, giving {2, 3, 1}.
        std::size_t before = last - 1;
        while (before > from && isBlank(before - 1)) {
            --before;
        }
        return {last - 1, last, before};
    }
    // Walks whole characters; each new non-whitespace character moves the previous one's end into
    // contentEnd.
    LastCharacter result{text.size(), text.size(), from};
    for (std::size_t position = from; position < text.size();) {
        const std::size_t next = line.characterEnd(position);
        if (!line.isWhitespaceAt(position)) {
            if (result.start != text.size()) {
                result.contentEnd = result.end;
            }
            result.start = position;
            result.end = next;
        }
        position = next;
    }
    return result;
}

/// Characters that end a directive's name.
bool endsName(std::string_view character) {
    // A character of more than one byte never ends a name.
    if (character.size() != 1) {
        return false;
    }
    switch (character[0]) {
        case '(':
        case ')':
        case ':':
        case ',':
        case '{':
        case ' ':
        case '\t': return true;
        default: return false;
    }
}

}  // namespace

void PendingBlockDirective::require(bool inState) const {
    precondition(inState, "A block directive state operation was called in another state");
}

std::optional<PendingBlockDirective> PendingBlockDirective::opening(TrimmedLine line) {
    line.skipWhitespace();
    const std::size_t atIndex = line.parseIndex();
    if (!line.skip("@")) {
        return std::nullopt;
    }
    const std::size_t nameStart = line.parseIndex();
    if (!line.skipWhile([](std::string_view character) { return !endsName(character); })) {
        return std::nullopt;
    }
    const int64_t number = here(line).line;
    PendingBlockDirective directive;
    directive.atIndentationColumnCount = line.indentationColumnCount();
    // Columns are one-based: an "@" at index 2 lies at column 3.
    directive.atLocation = SourceLocation(number, static_cast<int64_t>(atIndex) + 1, line.source());
    directive.nameLocation = SourceLocation(number, static_cast<int64_t>(nameStart) + 1, line.source());
    directive.name = line.untrimmedText().substr(nameStart, line.parseIndex() - nameStart);
    directive.endLocation = here(line);
    // The header reads on along the same line, so "@Row {" leaves this call in state contents.
    directive.parseArgumentsStart(line);
    return directive;
}

void PendingBlockDirective::keepTrailingText(TrimmedLine line) {
    line.skipWhitespace();
    if (!line.rest().empty()) {
        trailingLine = std::move(line);
        parseState = ParseState::done;
    }
}

void PendingBlockDirective::keepTextAfterHeader(TrimmedLine line) {
    line.skipWhitespace();
    if (!line.rest().empty()) {
        textAfterHeader = std::move(line);
    }
}

bool PendingBlockDirective::parseArgumentsStart(TrimmedLine line) {
    require(parseState == ParseState::argumentsStart);
    line.skipWhitespace();
    // The copy advanced past "(" goes on to the next state, so one call can carry a header through
    // several states.
    if (line.skip("(")) {
        parseState = ParseState::argumentsText;
        parseArgumentsText(line);
        return true;
    }
    parseState = ParseState::contentsStart;
    const bool accepted = parseContentsStart(line);
    // Without a "{", the rest becomes textAfterHeader and the directive waits in contentsStart for
    // a later line.
    if (!accepted) {
        keepTextAfterHeader(line);
    }
    return accepted;
}

bool PendingBlockDirective::parseArgumentsText(TrimmedLine line) {
    require(parseState == ParseState::argumentsText);
    DirectiveArgumentsEnd argumentsEnd;
    const std::optional<TrimmedLine::Lex> text =
        line.lexWhile([&](std::string_view character) { return !argumentsEnd.isAt(character); });
    if (text) {
        argumentsText.push_back(*text);
    }
    // Following the lex position lets an argument list over several lines end where its text
    // stops.
    if (const std::optional<SourceLocation> location = line.location()) {
        endLocation = *location;
    }
    if (line.restStartsWith(")")) {
        parseState = ParseState::argumentsEnd;
        return parseArgumentsEnd(line);
    }
    return text.has_value();
}

bool PendingBlockDirective::parseArgumentsEnd(TrimmedLine line) {
    require(parseState == ParseState::argumentsEnd);
    line.skipWhitespace();
    if (!line.skip(")")) {
        return false;
    }
    parseState = ParseState::contentsStart;
    endLocation = here(line);
    if (!parseContentsStart(line)) {
        keepTextAfterHeader(line);
    }
    return true;
}

bool PendingBlockDirective::parseContentsStart(TrimmedLine line) {
    require(parseState == ParseState::contentsStart);
    line.skipWhitespace();
    if (!line.skip("{")) {
        return false;
    }
    parseState = ParseState::contents;
    endLocation = here(line);
    // parseContentsEnd also returns false for the one-line form after setting pendingLine and
    // state done, so only a block that is still open takes the rest as its first line.
    if (!parseContentsEnd(line) && parseState == ParseState::contents) {
        // Text after the brace on a line that does not close the block: its first content line.
        line.skipWhitespace();
        if (!line.rest().empty()) {
            pendingLine = std::move(line);
        }
    }
    return true;
}

bool PendingBlockDirective::parseContentsEnd(TrimmedLine line) {
    require(parseState == ParseState::contents || parseState == ParseState::contentsEnd);
    line.skipWhitespace();
    if (line.skip("}")) {
        parseState = ParseState::done;
        endLocation = here(line);
        keepTrailingText(line);
        return true;
    }
    // The one-line form: the line ends in "}" after other text. Find the last character that is
    // not whitespace and the end of the content before the whitespace that precedes it.
    const std::string_view text = line.untrimmedText();
    const LastCharacter last = lastCharacter(line);
    // For the rest "text }", the last character is "}", so pendingLine becomes "text" and the
    // directive is done; a line not ending in "}" changes nothing.
    if (last.start == text.size() || text.substr(last.start, last.end - last.start) != "}") {
        return false;
    }
    const std::size_t contentEnd = last.contentEnd;
    pendingLine = line.slice(line.parseIndex(), contentEnd);
    parseState = ParseState::done;
    endLocation = SourceLocation(line.lineNumber().value_or(0), static_cast<int64_t>(text.size()) + 1, line.source());
    // This returns false although the directive is now done, so callers must read parseState to
    // tell this case from a line the block merely keeps.
    return false;
}

}  // namespace markdown
