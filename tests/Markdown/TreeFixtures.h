// Small trees built from raw nodes, with source ranges as a parser would give them.
#pragma once

#include "Markdown/Markdown.h"

#include <vector>

namespace markdown::fixtures {

inline SourceRange lines(int64_t firstLine, int64_t firstColumn, int64_t lastLine, int64_t endColumn) {
    return SourceRange({firstLine, firstColumn}, {lastLine, endColumn});
}

inline RawMarkupRef rawText(std::string string, std::optional<SourceRange> range = std::nullopt) {
    return RawMarkup::create(RawMarkupData::Text{std::move(string)}, std::move(range));
}

inline RawMarkupRef rawNode(MarkupKind kind, std::vector<RawMarkupRef> children = {},
                            std::optional<SourceRange> range = std::nullopt) {
    return RawMarkup::create(RawMarkupData::withoutPayload(kind), std::move(range), std::move(children));
}

/// "a *b* c\n\nd": Document > [Paragraph > [Text a, Emphasis > Text b, Text c], Paragraph > Text d],
/// every node with its range.
inline Document parsedSample() {
    RawMarkupRef first = rawNode(MarkupKind::paragraph,
                                 {rawText("a ", lines(1, 1, 1, 3)),
                                  rawNode(MarkupKind::emphasis, {rawText("b", lines(1, 4, 1, 5))}, lines(1, 3, 1, 6)),
                                  rawText(" c", lines(1, 6, 1, 8))},
                                 lines(1, 1, 1, 8));
    RawMarkupRef second = rawNode(MarkupKind::paragraph, {rawText("d", lines(3, 1, 3, 2))}, lines(3, 1, 3, 2));
    return Document(MarkupData::makeRoot(rawNode(MarkupKind::document, {first, second}, lines(1, 1, 3, 2))));
}

}  // namespace markdown::fixtures
