/*
 * Splits a directive's argument text into one segment per line and works out the source range that
 * a directive's name covers.
 */
#include "Markdown/BlockDirectives/BlockDirective.h"

#include "Markdown/Infrastructure/Unicode.h"

#include <array>

namespace markdown {

namespace {

/// Whether a grapheme cluster starts with a line-breaking scalar.
bool startsWithLineBreak(std::string_view cluster) {
    // Testing only the start of each cluster means a CR LF pair, which forms one grapheme cluster,
    // ends just one line.
    static constexpr std::array<std::string_view, 7> kBreaks{
        "\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029",
    };
    for (std::string_view lineBreak : kBreaks) {
        if (cluster.starts_with(lineBreak)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Absent text gives no segments, while present text always gives at least one. Breaks are dropped,
// and the text after the last break always forms the final segment, so a, newline, b, newline
// gives a, b and an empty segment.
DirectiveArgumentText BlockDirective::argumentTextByLines(std::optional<std::string_view> text) {
    DirectiveArgumentText result;
    if (!text) {
        return result;
    }
    std::size_t lineStart = 0;
    unicode::GraphemeClusterIterator clusters(*text);
    while (std::optional<unicode::GraphemeCluster> cluster = clusters.next()) {
        if (startsWithLineBreak(cluster->text)) {
            result.segments.emplace_back(std::string(text->substr(lineStart, cluster->offset - lineStart)), 0);
            lineStart = cluster->offset + cluster->text.size();
        }
    }
    result.segments.emplace_back(std::string(text->substr(lineStart)), 0);
    return result;
}

std::optional<SourceRange> BlockDirective::nameRange() const {
    const std::optional<SourceLocation>& start = nameLocation();
    if (!start) {
        return std::nullopt;
    }
    // The end is on the same line, past the name's byte count. Example: name Row at column 5 ends
    // at column 8.
    SourceLocation end(start->line, start->column + static_cast<int64_t>(name().size()), start->source);
    return SourceRange(*start, std::move(end));
}

}  // namespace markdown
