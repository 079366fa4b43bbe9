// Conversion of cmark-gfm's event stream into raw nodes, one per cmark node, with source ranges.
#pragma once

#include "Markdown/Base/Internal/RawMarkupArena.h"
#include "Markdown/Base/ParseOptions.h"
#include "Markdown/Base/RawMarkup.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <optional>

struct cmark_iter;
struct cmark_parser;

namespace markdown::CommonMarkConverter {

/// Walks the events of `iterator`, which must stand before the ENTER of a cmark document, and
/// returns the raw document, built in an arena of its own. Uses an explicit stack, so nesting depth is bounded only by
/// memory. Each top-level block of cmark's document is freed as soon as it is converted, leaving the document node
/// itself to the caller. States of cmark's output that cannot occur stop the program.
RawMarkupRef convert(cmark_iter* iterator, const std::optional<SourceURL>& source, ParseOptions options);
/// The same, built in `arena` beside what it already holds.
RawMarkupRef convert(cmark_iter* iterator, RawMarkupArena& arena, ParseOptions options);
/// The range a converted document takes: cmark's, over the whole input, or from the input's start
/// to the furthest end of its top-level blocks (what the directive pre-parser gives a document).
enum class DocumentRange { asParsed, overItsBlocks };

/// Finishes `parser`, which has been fed its text, and converts the document in `arena`: the
/// inlines are taken from cmark as it parses them, so its tree never holds more than a block's
/// unsettled inlines, and cmark's document is freed.
RawMarkupRef finishAndConvert(cmark_parser* parser, RawMarkupArena& arena, ParseOptions options,
                              DocumentRange documentRange = DocumentRange::asParsed);

}  // namespace markdown::CommonMarkConverter
