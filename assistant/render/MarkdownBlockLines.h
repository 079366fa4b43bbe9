// The source line each block of a render starts on, so a place in the answer's text can be found
// among its blocks and back. Blocks come in the order of their text, so a block's line is the one of
// the block before it plus a small step, kept in a byte: an answer of millions of tiny blocks holds
// little more than a byte for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace assistant {

class MarkdownBlockLines {
public:
    /// Adds the next block, starting on `line` (counted from 1). A line before the previous block's
    /// counts as that block's: a block that shows text from before (a footnote line last) stands
    /// where the blocks before it end.
    void append(uint32_t line);

    std::size_t size() const { return steps_.size(); }
    /// The line the last block starts on (1 without blocks).
    uint32_t lastLine() const { return steps_.empty() ? 1 : last_; }
    /// The line the block at `index` starts on.
    uint32_t lineOf(std::size_t index) const;
    /// The last block that starts on `line` or before it, the first block when none does; none
    /// without blocks.
    std::optional<std::size_t> blockAt(uint32_t line) const;

private:
    /// The blocks are kept a chunk of this many at a time: a look-up walks one chunk.
    static constexpr std::size_t kChunk = 1024;
    /// A step too long for a byte, kept in `farSteps_`.
    static constexpr uint8_t kFar = 255;

    uint32_t stepOf(std::size_t index) const;

    /// The line of each chunk's first block.
    std::vector<uint32_t> chunkLines_;
    /// Each block's line less the line of the block before it in its chunk (0 for a chunk's first).
    std::vector<uint8_t> steps_;
    /// The blocks whose step is `kFar` or more, with it, in the order of the blocks.
    std::vector<std::pair<std::size_t, uint32_t>> farSteps_;
    uint32_t last_ = 0;
};

}  // namespace assistant
