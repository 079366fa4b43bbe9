#include "Markdown/Parser/MarkupParser.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/CommonMarkConverter.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <mutex>

namespace markdown {

namespace {

/// Table cell spans; set on every parse.
constexpr int kTableSpansOption = 1 << 20;

/// The packaged cmark-gfm shares one special-character table between all parsers and registers its
/// extensions without a guard, so parser runs take turns and registration happens once.
std::mutex& parserRunLock() {
    static std::mutex lock;
    return lock;
}

void registerExtensionsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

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
    int word = kTableSpansOption;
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
    registerExtensionsOnce();
    RawMarkupRef document;
    {
        std::lock_guard<std::mutex> guard(parserRunLock());
        CMarkRun run;
        run.parser = cmark_parser_new(cmarkOptions(options));
        precondition(run.parser != nullptr, "cmark could not create a parser");
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
            precondition(extension != nullptr, "cmark-gfm lacks a core extension");
            cmark_parser_attach_syntax_extension(run.parser, extension);
        }
        cmark_parser_feed(run.parser, text.data(), text.size());
        run.document = cmark_parser_finish(run.parser);
        run.iterator = cmark_iter_new(run.document);
        document = CommonMarkConverter::convert(run.iterator, source, options);
    }
    return Document(MarkupData::makeRoot(std::move(document)));
}

}  // namespace markdown
