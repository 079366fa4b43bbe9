#include "Markdown/Parser/Internal/BlockDirectiveParser/PendingDoxygenCommand.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <array>

namespace markdown {

namespace {

bool isWhiteSpaceCharacter(std::string_view character) {
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
        // The ASCII characters with the White_Space property: tab, line feed, vertical tab, form
        // feed, carriage return and space.
        return character[0] == ' ' || (character[0] >= '\t' && character[0] <= '\r');
    }
    return unicode::isWhiteSpace(unicode::firstCodePoint(character).value_or(0));
}

std::optional<PendingDoxygenCommand::Kind> commandKind(std::string_view writtenName) {
    using Kind = PendingDoxygenCommand::Kind;
    static constexpr std::array<std::pair<std::string_view, Kind>, 8> kNames{{
        {"discussion", Kind::discussion},
        {"note", Kind::note},
        {"abstract", Kind::abstract},
        {"brief", Kind::abstract},
        {"param", Kind::param},
        {"return", Kind::returns},
        {"returns", Kind::returns},
        {"result", Kind::returns},
    }};
    // An ASCII name keeps its length when lowercased, and no command's name has more than 10 letters.
    if (writtenName.size() > 10 && unicode::isASCII(writtenName)) {
        return std::nullopt;
    }
    const std::string name = unicode::lowercased(writtenName);
    for (const auto& [command, kind] : kNames) {
        if (name == command) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string PendingDoxygenCommand::kindDescription() const {
    switch (kind) {
        case Kind::param: return "'param' Argument: '" + std::string(parameterName) + "'";
        case Kind::discussion: return "'discussion'";
        case Kind::note: return "'note'";
        case Kind::abstract: return "'abstract'";
        case Kind::returns: return "'returns'";
    }
    return {};
}

std::optional<std::pair<PendingDoxygenCommand, TrimmedLine>> PendingDoxygenCommand::opening(TrimmedLine line) {
    const std::optional<TrimmedLine::Lex> indentation = line.lexWhitespace();
    const std::optional<TrimmedLine::Lex> prefix =
        line.lexWhile([](std::string_view character) { return character == "@" || character == "\\"; });
    if (!prefix) {
        return std::nullopt;
    }
    const auto word = [&line] {
        return line.lexWhile([](std::string_view character) { return !isWhiteSpaceCharacter(character); });
    };
    const std::optional<TrimmedLine::Lex> name = word();
    if (!name) {
        return std::nullopt;
    }
    line.skipWhitespace();
    const std::optional<Kind> kind = commandKind(name->text);
    if (!kind) {
        return std::nullopt;
    }
    PendingDoxygenCommand command;
    if (*kind == Kind::param) {
        const std::optional<TrimmedLine::Lex> parameter = word();
        if (!parameter) {
            return std::nullopt;
        }
        line.skipWhitespace();
        command.parameterName = parameter->text;
    }
    precondition(prefix->range.has_value() && name->range.has_value(), "Doxygen command lines must carry line numbers");
    command.atLocation = prefix->range->start();
    command.atSignIndentation =
        indentation ? static_cast<int64_t>(unicode::graphemeClusterCount(indentation->text)) : 0;
    command.endLocation = name->range->end();
    command.kind = *kind;
    command.addLine(line);
    return std::pair{std::move(command), std::move(line)};
}

void PendingDoxygenCommand::addLine(const TrimmedLine& line) {
    endLocation = SourceLocation(line.lineNumber().value_or(0), static_cast<int64_t>(line.untrimmedText().size()) + 1,
                                 line.source());
    if (innerIndentation) {
        return;
    }
    const std::optional<SourceLocation> location = line.location();
    if (location && location->line == atLocation.line) {
        return;  // the opening line
    }
    if (!line.restIsBlank()) {
        innerIndentation = line.indentationColumnCount();
    }
}

}  // namespace markdown
