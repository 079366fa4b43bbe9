#include "Markdown/Parser/MarkupParser.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/CMarkGFM.h"
#include "Markdown/Parser/CommonMarkConverter.h"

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

Document MarkupParser::parseString(std::string_view text, const std::optional<SourceURL>& source,
                                   ParseOptions options) {
    // Registration is once-only inside the library, and every parser has its own state: parses
    // run at once on any threads.
    cmark_gfm_core_extensions_ensure_registered();
    RawMarkupRef document;
    {
        CMarkRun run;
        run.parser = cmark_parser_new(cmarkOptions(options));
        precondition(run.parser != nullptr, "cmark could not create a parser");
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
            precondition(extension != nullptr, "cmark-gfm lacks a core extension");
            cmark_parser_attach_syntax_extension(run.parser, extension);
        }
        // An empty view may hold no pointer at all, which cmark would offset: it is not fed.
        if (!text.empty()) cmark_parser_feed(run.parser, text.data(), text.size());
        run.document = cmark_parser_finish(run.parser);
        run.iterator = cmark_iter_new(run.document);
        document = CommonMarkConverter::convert(run.iterator, source, options);
    }
    return Document(MarkupData::makeRoot(std::move(document)));
}

}  // namespace markdown
