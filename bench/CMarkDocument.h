// The packaged cmark-gfm's own tree of a text, parsed with the library's option word and extensions:
// the baseline that the printer benchmarks render from.
#pragma once

#include "Markdown/Parser/Internal/MarkupParser.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <string>

namespace bench {

struct CMarkDocument {
    cmark_parser* parser;
    cmark_node* document;

    explicit CMarkDocument(const std::string& text) {
        cmark_gfm_core_extensions_ensure_registered();
        parser = cmark_parser_new(markdown::MarkupParser::cmarkOptions({}));
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, text.data(), text.size());
        document = cmark_parser_finish(parser);
    }
    ~CMarkDocument() {
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    CMarkDocument(const CMarkDocument&) = delete;
    CMarkDocument& operator=(const CMarkDocument&) = delete;
};

}  // namespace bench
