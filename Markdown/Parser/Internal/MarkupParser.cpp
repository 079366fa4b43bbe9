#include "Markdown/Parser/Internal/MarkupParser.h"

#include "Markdown/Base/Internal/RawMarkupArena.h"
#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/Internal/CMarkGFM.h"
#include "Markdown/Parser/Internal/CommonMarkConverter.h"

#include <new>
#include <optional>
#include <span>
#include <string>

namespace markdown {

namespace {

/// Frees a parser cmark made.
struct CMarkParser {
    cmark_parser* parser = nullptr;
    ~CMarkParser() {
        if (parser) cmark_parser_free(parser);
    }
};

}  // namespace

int MarkupParser::cmarkOptions(ParseOptions options) {
    int word = CMARK_OPT_TABLE_SPANS;
    if (!options.contains(ParseOptions::disableSmartOpts)) {
        word |= CMARK_OPT_SMART;
    }
    if (!options.contains(ParseOptions::disableSourcePosOpts)) {
        word |= CMARK_OPT_SOURCEPOS;
    }
    return word;
}

namespace {

/// A parser with the option word and the extensions of every parse.
cmark_parser* newParser(ParseOptions options) {
    // Registration is once-only inside the library, and every parser has its own state: parses
    // run at once on any threads.
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(MarkupParser::cmarkOptions(options));
    precondition(parser != nullptr, "cmark could not create a parser");
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
        precondition(extension != nullptr, "cmark-gfm lacks a core extension");
        cmark_parser_attach_syntax_extension(parser, extension);
    }
    return parser;
}

/// Feeds and finishes `text` on `parser`, which cmark then readies for the next text, and converts
/// it in `arena`.
RawMarkupRef parseWith(
    cmark_parser* parser, std::string_view text, RawMarkupArena& arena, ParseOptions options,
    CommonMarkConverter::DocumentRange documentRange = CommonMarkConverter::DocumentRange::asParsed) {
    // An empty view may hold no pointer at all, which cmark would offset: it is not fed.
    if (!text.empty()) cmark_parser_feed(parser, text.data(), text.size());
    return CommonMarkConverter::finishAndConvert(parser, arena, options, documentRange);
}

Document parseDocument(std::string_view text, const std::optional<SourceURL>& source, ParseOptions options,
                       CommonMarkConverter::DocumentRange documentRange) {
    RawMarkupRef document;
    {
        CMarkParser parser{newParser(options)};
        document = parseWith(parser.parser, text, *new RawMarkupArena(source), options, documentRange);
    }
    return Document(MarkupData::makeRoot(std::move(document)));
}

/// Where the text of a line lies when cmark would read the line as nothing but one paragraph of
/// one text: a line of ASCII letters, digits, spaces and punctuation that opens no block and no
/// inline, nor changes under smart punctuation, with at most 3 spaces before it. Periods count
/// when no two stand together (smart punctuation reads three as an ellipsis) and the line does not
/// start with a digit (a number and a period open an ordered list).
struct PlainLine {
    std::size_t textStart;
    std::size_t textEnd;
};

std::optional<PlainLine> plainLine(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') {
        ++start;
    }
    std::size_t end = text.size();
    while (end > start && text[end - 1] == ' ') {
        --end;
    }
    if (start > 3 || start == end) {
        return std::nullopt;
    }
    const bool startsWithDigit = text[start] >= '0' && text[start] <= '9';
    for (std::size_t i = start; i < end; ++i) {
        const char c = text[i];
        const bool period = c == '.' && !startsWithDigit && !(i + 1 < end && text[i + 1] == '.');
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                           c == ',' || c == ';' || c == ':' || c == '?' || period;
        if (!plain) {
            return std::nullopt;
        }
    }
    return PlainLine{start, end};
}

/// The document cmark gives for a plain line: a paragraph from the line's text to its end holding
/// the text without the spaces around it.
RawMarkupRef plainLineDocument(std::string_view text, PlainLine line, RawMarkupArena& arena) {
    using CompactRange = RawMarkup::CompactRange;
    const auto column = [](std::size_t offset) { return static_cast<int32_t>(offset + 1); };
    const CompactRange textRange{1, column(line.textStart), 1, column(line.textEnd)};
    const CompactRange paragraphRange{1, column(line.textStart), 1, column(text.size())};
    const CompactRange documentRange{1, 1, 1, column(text.size())};
    PayloadText string = arena.copyText(text.substr(line.textStart, line.textEnd - line.textStart));
    RawMarkup* const textNode = arena.createNode<RawMarkupData::Text>(
        MarkupKind::text, &textRange, {}, [&](void* storage) { new (storage) RawMarkupData::Text{std::move(string)}; });
    RawMarkup* const paragraph = arena.createNode<RawMarkupData::Empty<MarkupKind::paragraph>>(
        MarkupKind::paragraph, &paragraphRange, std::span(&textNode, 1), [](void*) {});
    RawMarkup* const document = arena.createNode<RawMarkupData::Empty<MarkupKind::document>>(
        MarkupKind::document, &documentRange, std::span(&paragraph, 1), [](void*) {});
    arena.retain();
    return RawMarkupRef::adopting(document);
}

}  // namespace

Document MarkupParser::parseString(std::string_view text, const std::optional<SourceURL>& source,
                                   ParseOptions options) {
    return parseDocument(text, source, options, CommonMarkConverter::DocumentRange::asParsed);
}

Document MarkupParser::parseStringRangedOverBlocks(std::string_view text, const std::optional<SourceURL>& source,
                                                   ParseOptions options) {
    return parseDocument(text, source, options, CommonMarkConverter::DocumentRange::overItsBlocks);
}

MarkupParser::TextSequenceParser::TextSequenceParser(const std::optional<SourceURL>& source, ParseOptions options)
    : parser_(newParser(options)), arena_(new RawMarkupArena(source)), options_(options) {
    arena_->retain();
}

MarkupParser::TextSequenceParser::~TextSequenceParser() {
    cmark_parser_free(parser_);
    arena_->release();
}

RawMarkupRef MarkupParser::TextSequenceParser::parse(std::string_view text) {
    // The one-line text of a directive's block often needs no parser at all.
    if (const std::optional<PlainLine> line = plainLine(text)) {
        return plainLineDocument(text, *line, *arena_);
    }
    return parseWith(parser_, text, *arena_, options_);
}

}  // namespace markdown
