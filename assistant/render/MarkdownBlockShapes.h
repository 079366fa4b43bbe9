// What the height estimate of a block reads from its element, made with the elements on the render
// store's worker: the arrangement and styles, and the length of each line of its texts and code,
// counted without fonts. Blocks alike in all of these have one estimated height at every width, so
// the view estimates each shape once, however many blocks have it.
#pragma once

#include "assistant/render/MarkdownElement.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace assistant {

struct MarkdownBlockShape {
    /// Columns are counted in quarters, so inline code can count a little wider than the text around it.
    static constexpr uint32_t kQuarters = 4;

    /// The first block of this shape, whose element the estimate reads the arrangement from.
    std::size_t block = 0;
    /// For each text and code block in the order an estimate meets them (in a row, only its texts
    /// before its last child, then that child): its line count, then the columns of each line. A
    /// character outside ASCII counts two columns (CJK characters are about that wide), one of inline
    /// code a column and a quarter (a fixed-pitch face is wider than the text's); a line feed or a
    /// line separator starts a line.
    std::vector<uint32_t> lineColumns;

    /// The line columns of `element`.
    static std::vector<uint32_t> lineColumnsOf(const MarkdownElement& element);
};

/// The shapes of the blocks of a render, gathered a block at a time.
class MarkdownBlockShapes {
public:
    /// The index of the shape of `element`, the element of block `block`: a new one unless a block
    /// before had it.
    uint32_t add(const MarkdownElement& element, std::size_t block);
    std::vector<MarkdownBlockShape> take() && { return std::move(shapes_); }

private:
    struct KeyHash {
        std::size_t operator()(const std::vector<uint32_t>& key) const {
            return std::hash<std::string_view>()(
                std::string_view(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(uint32_t)));
        }
    };

    std::vector<MarkdownBlockShape> shapes_;
    /// The key of the block added last, kept so that each block's is made without allocating.
    std::vector<uint32_t> key_;
    /// The arrangement and styles of each shape, then its line columns.
    std::unordered_map<std::vector<uint32_t>, uint32_t, KeyHash> index_;
};

}  // namespace assistant
