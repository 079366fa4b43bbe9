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
    std::array<char, 10> buffer{};
    std::string lowered;
    std::string_view name;
    if (unicode::isASCII(writtenName)) {
        if (writtenName.size() > buffer.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < writtenName.size(); ++i) {
            const char c = writtenName[i];
            buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        name = std::string_view(buffer.data(), writtenName.size());
    } else {
        lowered = unicode::lowercased(writtenName);
        name = lowered;
    }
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
    // Positions only until the name is known: most lines that start with a prefix name no command.
    const std::size_t lineStart = line.parseIndex();
    line.skipWhitespace();
    const std::size_t prefixStart = line.parseIndex();
    if (!line.skipWhile([](std::string_view character) { return character == "@" || character == "\\"; })) {
        return std::nullopt;
    }
    // Every command's name starts with one of these letters, in either case; a name that starts
    // with any other character, ASCII or not, lowercases to no command's name.
    if (line.rest().empty() || std::string_view("aAbBdDnNpPrR").find(line.rest().front()) == std::string_view::npos) {
        return std::nullopt;
    }
    const auto word = [&line] {
        const std::size_t start = line.parseIndex();
        line.skipWhile([](std::string_view character) { return !isWhiteSpaceCharacter(character); });
        return line.untrimmedText().substr(start, line.parseIndex() - start);
    };
    const std::string_view name = word();
    if (name.empty()) {
        return std::nullopt;
    }
    const std::size_t nameEnd = line.parseIndex();
    line.skipWhitespace();
    const std::optional<Kind> kind = commandKind(name);
    if (!kind) {
        return std::nullopt;
    }
    PendingDoxygenCommand command;
    if (*kind == Kind::param) {
        command.parameterName = word();
        if (command.parameterName.empty()) {
            return std::nullopt;
        }
        line.skipWhitespace();
    }
    precondition(line.lineNumber().has_value(), "Doxygen command lines must carry line numbers");
    command.atLocation = SourceLocation(*line.lineNumber(), static_cast<int64_t>(prefixStart) + 1, line.source());
    // Each space or tab skipped is a character of one byte.
    command.atSignIndentation = static_cast<int64_t>(prefixStart - lineStart);
    command.endLocation = SourceLocation(*line.lineNumber(), static_cast<int64_t>(nameEnd) + 1, line.source());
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
