// The one function that turns Markdown text into a Document through cmark-gfm.
#pragma once

#include "Markdown/Base/Document.h"
#include "Markdown/Base/ParseOptions.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <optional>
#include <string_view>

struct cmark_parser;

namespace markdown {

class RawMarkupArena;

namespace MarkupParser {

/// Parses `text` with GFM tables, strikethrough and task lists into a new tree. Every source
/// location carries `source`. Never fails.
Document parseString(std::string_view text, const std::optional<SourceURL>& source, ParseOptions options);
/// The same, with the document's range from the input's start to the furthest end of its top-level
/// blocks, as the directive pre-parser ranges a document.
Document parseStringRangedOverBlocks(std::string_view text, const std::optional<SourceURL>& source,
                                     ParseOptions options);

/// The cmark option word for `options`: cell spans always, smart punctuation and source positions
/// unless disabled.
int cmarkOptions(ParseOptions options);

/// Parses texts one after another as parseString does, with one cmark parser (which cmark readies
/// again after each text) and one arena for all their trees: for the many short texts of one
/// document. One thread at a time.
class TextSequenceParser {
public:
    TextSequenceParser(const std::optional<SourceURL>& source, ParseOptions options);
    ~TextSequenceParser();
    TextSequenceParser(const TextSequenceParser&) = delete;
    TextSequenceParser& operator=(const TextSequenceParser&) = delete;

    /// The raw document of `text`.
    RawMarkupRef parse(std::string_view text);
    /// The arena of every tree parsed, which lives as long as any of them or as the parser.
    RawMarkupArena& arena() { return *arena_; }

private:
    cmark_parser* parser_;
    RawMarkupArena* arena_;
    ParseOptions options_;
};

}  // namespace MarkupParser

}  // namespace markdown
