// A tree written out whole, one node a line: kind and payload, range, and for a directive each
// argument segment with its parse index and range. Comparing outlines compares whole trees.
#pragma once

#include "Markdown/Markdown.h"

#include <string>

namespace markdown::fixtures {

inline std::string rangeText(const std::optional<SourceRange>& range) {
    return range ? range->diagnosticDescription(false) : std::string("-");
}

inline void appendOutline(const Markup& node, int depth, std::string& out) {
    const std::string indentation(static_cast<std::size_t>(depth) * 2, ' ');
    out += indentation + node.raw().markup->data().description() + " " + rangeText(node.range()) + "\n";
    if (const auto* directive = node.raw().markup->data().as<RawMarkupData::BlockDirective>()) {
        for (const DirectiveArgumentText::LineSegment& segment : directive->arguments.segments) {
            out += indentation + "  | \"" + segment.untrimmedText + "\" from " + std::to_string(segment.parseIndex) +
                   " " + rangeText(segment.range) + "\n";
        }
    }
    for (const Markup& child : node.children()) {
        appendOutline(child, depth + 1, out);
    }
}

/// The outline of `node` and everything below it.
inline std::string outline(const Markup& node) {
    std::string out;
    appendOutline(node, 0, out);
    return out;
}

}  // namespace markdown::fixtures
