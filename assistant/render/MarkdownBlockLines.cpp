/*
 * Stores each block's start line as an absolute line per chunk of 1024 blocks plus one byte per
 * block, with steps too long for a byte in a side list sorted by block. lineOf adds up the steps
 * from its chunk's first line. blockAt binary-searches the chunk lines, then walks the steps
 * inside one chunk.
 */
#include "assistant/render/MarkdownBlockLines.h"

#include <algorithm>

namespace assistant {

void MarkdownBlockLines::append(uint32_t line) {
    const std::size_t index = steps_.size();
    // Clamping keeps lines non-decreasing, so a step never underflows and both binary searches
    // stay valid.
    line = std::max(line, last_);
    if (index % kChunk == 0) {
        chunkLines_.push_back(line);
        steps_.push_back(0);
    } else {
        const uint32_t step = line - last_;
        // A step of exactly 255 is also listed, because the byte 255 is what marks a far step; a
        // step of 300 stores byte 255 here and (index, 300) in farSteps_.
        if (step >= kFar) {
            farSteps_.emplace_back(index, step);
        }
        steps_.push_back(static_cast<uint8_t>(std::min<uint32_t>(step, kFar)));
    }
    last_ = line;
}

uint32_t MarkdownBlockLines::stepOf(std::size_t index) const {
    if (steps_[index] != kFar) {
        return steps_[index];
    }
    // farSteps_ is sorted by block because append adds blocks in order, so this finds the block's
    // own entry.
    const auto far = std::lower_bound(
        farSteps_.begin(), farSteps_.end(), index,
        [](const std::pair<std::size_t, uint32_t>& entry, std::size_t block) { return entry.first < block; });
    return far->second;
}

uint32_t MarkdownBlockLines::lineOf(std::size_t index) const {
    const std::size_t chunk = index / kChunk;
    uint32_t line = chunkLines_[chunk];
    for (std::size_t i = chunk * kChunk + 1; i <= index; ++i) {
        line += stepOf(i);
    }
    return line;
}

std::optional<std::size_t> MarkdownBlockLines::blockAt(uint32_t line) const {
    if (steps_.empty()) {
        return std::nullopt;
    }
    // The last chunk whose first block starts on the line or before it.
    const auto after = std::upper_bound(chunkLines_.begin(), chunkLines_.end(), line);
    if (after == chunkLines_.begin()) {
        return 0;
    }
    const std::size_t chunk = static_cast<std::size_t>(after - chunkLines_.begin()) - 1;
    const std::size_t end = std::min(steps_.size(), (chunk + 1) * kChunk);
    std::size_t block = chunk * kChunk;
    // Walks until the next block starts after the line, so among blocks starting on the same line
    // the last is chosen.
    for (uint32_t at = chunkLines_[chunk]; block + 1 < end;) {
        at += stepOf(block + 1);
        if (at > line) {
            break;
        }
        ++block;
    }
    return block;
}

}  // namespace assistant
