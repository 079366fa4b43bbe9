#include "Markdown/Parser/Internal/MarkupParser.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/Internal/CMarkGFM.h"
#include "Markdown/Base/RawMarkupArena.h"
#include "Markdown/Parser/Internal/CommonMarkConverter.h"

namespace markdown {

namespace {

/// Frees cmark's objects in order: the document, the iterator, the parser.
struct CMarkRun {
    cmark_parser* parser = nullptr;
    cmark_node* document = nullptr;
    cmark_iter* iterator = nullptr;

    ~CMarkRun() {
        if (document) cmark_node_free(document);
        if (iterator) cmark_iter_free(iterator);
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
/// cmark's tree with `convert(iterator)`.
template <class Convert>
RawMarkupRef parseWith(cmark_parser* parser, std::string_view text, Convert convert) {
    CMarkRun run;
    // An empty view may hold no pointer at all, which cmark would offset: it is not fed.
    if (!text.empty()) cmark_parser_feed(parser, text.data(), text.size());
    run.document = cmark_parser_finish(parser);
    run.iterator = cmark_iter_new(run.document);
    return convert(run.iterator);
}

}  // namespace

Document MarkupParser::parseString(std::string_view text, const std::optional<SourceURL>& source,
                                   ParseOptions options) {
    RawMarkupRef document;
    {
        CMarkRun parser;
        parser.parser = newParser(options);
        document = parseWith(parser.parser, text, [&](cmark_iter* iterator) {
            return CommonMarkConverter::convert(iterator, source, options);
        });
    }
    return Document(MarkupData::makeRoot(std::move(document)));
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
    return parseWith(parser_, text, [&](cmark_iter* iterator) {
        return CommonMarkConverter::convert(iterator, *arena_, options_);
    });
}

}  // namespace markdown
