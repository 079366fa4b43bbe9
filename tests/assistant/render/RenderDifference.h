// Comparing two renders of one answer as the view shows them: the same top-level block count, and
// block for block the same element, the same space above it and the same source line. An answer parsed in parts must
// render as the answer parsed whole.
#pragma once

#include "assistant/render/MarkdownRender.h"

#include <cstddef>
#include <optional>
#include <string>

namespace assistant::fixtures {

/// The first thing `render` shows otherwise than `expected`, said in a line; none when they show alike.
inline std::optional<std::string> firstDifference(const MarkdownRender& render, const MarkdownRender& expected) {
    if (render.topLevelBlockCount != expected.topLevelBlockCount) {
        return std::to_string(render.topLevelBlockCount) + " top-level blocks instead of " +
               std::to_string(expected.topLevelBlockCount);
    }
    if (render.blocks.size() != expected.blocks.size() || render.lines.size() != render.blocks.size()) {
        return std::to_string(render.blocks.size()) + " blocks instead of " + std::to_string(expected.blocks.size());
    }
    for (std::size_t i = 0; i < expected.blocks.size(); ++i) {
        if (*render.elementOf(i) != *expected.elementOf(i)) {
            return "block " + std::to_string(i) + " has another element";
        }
        if (render.blocks[i].spacingAbove != expected.blocks[i].spacingAbove) {
            return "block " + std::to_string(i) + " has " + std::to_string(render.blocks[i].spacingAbove) +
                   " above it instead of " + std::to_string(expected.blocks[i].spacingAbove);
        }
        if (render.lines.lineOf(i) != expected.lines.lineOf(i)) {
            return "block " + std::to_string(i) + " starts on line " + std::to_string(render.lines.lineOf(i)) +
                   " instead of " + std::to_string(expected.lines.lineOf(i));
        }
    }
    return std::nullopt;
}

}  // namespace assistant::fixtures
