// One parse of an answer and its drawing: the element tree of each of its blocks, made on the render
// store's worker so the main thread only shows them. The document is dropped once they are built: a
// render lives as long as it is shown, and its elements hold all the view needs.
#pragma once

#include "assistant/render/MarkdownElement.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace assistant {

struct MarkdownRender {
    /// The number of top-level blocks of the parsed document.
    int64_t topLevelBlockCount = 0;
    /// The element of each top-level block, then one per footnote definition line of the source that no
    /// block shows.
    /// Immutable and shared: a block that two renders draw alike is the same object in both.
    std::vector<std::shared_ptr<const MarkdownElement>> blocks;

    /// Parses `source` and builds its blocks. Safe on any thread.
    static std::shared_ptr<const MarkdownRender> of(std::string_view source);

    /// `render` with each block that equals the block at the same position of `previous` replaced by
    /// that one, so the view can keep what it built for it. Either may be null.
    static std::shared_ptr<const MarkdownRender> sharingBlocksOf(std::shared_ptr<const MarkdownRender> render,
                                                                 const std::shared_ptr<const MarkdownRender>& previous);
};

}  // namespace assistant
