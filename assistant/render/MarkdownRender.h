// One parse of an answer and its drawing: the element tree of each of its blocks, made on the render
// store's worker so the main thread only shows them. The document is dropped once they are built: a
// render lives as long as it is shown, and its elements hold all the view needs.
#pragma once

#include "assistant/render/MarkdownBlockLines.h"
#include "assistant/render/MarkdownBlockShapes.h"
#include "assistant/render/MarkdownElement.h"

#include "Markdown/Base/Markup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace assistant {

struct MarkdownRender {
    /// One block of the view's stack, with the space above it: 12 bytes, so an answer of millions
    /// of tiny blocks costs little more than its text.
    struct Block {
        /// Its index in `elements`.
        uint32_t element = 0;
        /// Single precision, which holds any spacing of the elements.
        float spacingAbove = 0;
        /// Its index in `shapes`.
        uint32_t shape = 0;
    };

    /// The number of top-level blocks of the parsed document.
    int64_t topLevelBlockCount = 0;
    /// The elements of the top-level blocks, then one per footnote definition line of the source that
    /// no block shows. A list comes an item at a time and a quote a child at a time, each drawn as it
    /// stands in the whole, so a long one is shown, laid out and kept a piece at a time, like a run of
    /// paragraphs.
    std::vector<Block> blocks;
    /// The elements of the blocks, one for each run of equal blocks in a row. Immutable and shared:
    /// a block that two renders draw alike is the same object in both.
    std::vector<std::shared_ptr<const MarkdownElement>> elements;

    /// The source line each block starts on, so a place in the text is found among the blocks.
    MarkdownBlockLines lines;

    /// The element of the block at `index`.
    const std::shared_ptr<const MarkdownElement>& elementOf(std::size_t index) const {
        return elements[blocks[index].element];
    }
    /// What the height estimates of the blocks read, once for the blocks alike.
    std::vector<MarkdownBlockShape> shapes;
    /// The blocks a run of `kShapeRun` at a time (the last one what is left): the shapes in it, each
    /// with the number of its blocks that have it, and the space above its blocks (none above the
    /// first of all). A run is estimated from its shapes, however many blocks it has.
    struct ShapeRun {
        std::vector<std::pair<uint32_t, uint32_t>> shapeCounts;
        double spacing = 0;
    };
    static constexpr std::size_t kShapeRun = 1024;
    std::vector<ShapeRun> shapeRuns;

    /// A paragraph, table or HTML block of more lines than this is shown as blocks of `kPieceLines`
    /// of its lines each (the last what is left), so the view lays out and keeps a long one a piece
    /// at a time, as it does a list.
    static constexpr std::size_t kLongTextLines = 256;
    static constexpr std::size_t kPieceLines = 128;

    /// An answer longer than this is parsed a part of about this size at a time.
    static constexpr std::size_t kPartBytes = 16 * 1024;

    /// Parses `source` and builds its blocks, parsing a long one a part of about `partBytes` at a
    /// time where the blocks stay as they are parsed whole. Safe on any thread.
    static std::shared_ptr<const MarkdownRender> of(std::string_view source, std::size_t partBytes = kPartBytes);

    /// Adds the blocks that show the element of one top-level block of the kind given: an item of a
    /// list, a child of a quote or a piece of a long text each, anything else whole. The first has `spacingAbove`; the
    /// others, the spacing of their container. `blockLines` are the source lines the blocks start on, in
    /// their order; a block without one takes the line of the block before it.
    void appendBlocksOf(MarkdownElement element, markdown::MarkupKind kind, double spacingAbove,
                        std::span<const uint32_t> blockLines = {}) {
        appendBlocksOf(std::move(element), kind, spacingAbove, blockLines, {});
    }
    /// Where the children of a quote shown are of a quote that goes on above or below them: parsed a
    /// part at a time, a long quote comes in several, which join as its parts do.
    struct QuoteJoins {
        bool above = false;
        bool below = false;
    };
    /// The same, for a quote whose children go on from those of a quote above or on below them: its
    /// parts join those, and the first is as far below the block above as its parts are apart.
    void appendBlocksOf(MarkdownElement element, markdown::MarkupKind kind, double spacingAbove,
                        std::span<const uint32_t> blockLines, QuoteJoins joins);

    /// `render` with the element of each block that equals the block at the same position of
    /// `previous` replaced by that one (for all the blocks of its run), so the view can keep what it
    /// built for it. Either may be null.
    static std::shared_ptr<const MarkdownRender> sharingBlocksOf(std::shared_ptr<const MarkdownRender> render,
                                                                 const std::shared_ptr<const MarkdownRender>& previous);
};

}  // namespace assistant
