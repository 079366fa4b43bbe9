#include "Markdown/Base/Internal/RawMarkupArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace markdown {

namespace {

/// The size of an arena block. cmark's inlines are freed as they are converted, so its tree leaves
/// no great holes for the arena to fill; a block is large enough that its allocations are rare (each
/// sends the allocator through its bins of freed small chunks), and small enough to come from the
/// heap rather than a mapping of its own.
constexpr std::size_t kBlockBytes = 64 * 1024;
/// The first block is smaller, and each next one twice the last up to kBlockBytes: the tree of a
/// short text (a directive's one line of content) does not hold a whole block it leaves empty.
constexpr std::size_t kFirstBlockBytes = 256;

}  // namespace

RawMarkupArena::RawMarkupArena(std::optional<SourceURL> source) : source_(std::move(source)) {}

void* RawMarkupArena::allocateSlowly(std::size_t bytes) {
    const auto allocateBlock = [this](std::size_t size) {
        void* block = std::malloc(size);
        if (!block) {
            throw std::bad_alloc();
        }
        blocks_.push_back(block);
        return static_cast<char*>(block);
    };
    // A large request (a long code block) gets a block of its own, and the current block keeps
    // serving the small ones.
    if (bytes > kBlockBytes / 4) {
        return allocateBlock(bytes);
    }
    const std::size_t usual = lastBlockBytes_ == 0 ? kFirstBlockBytes : std::min(kBlockBytes, lastBlockBytes_ * 2);
    const std::size_t size = std::max(bytes, usual);
    lastBlockBytes_ = size;
    next_ = allocateBlock(size);
    end_ = next_ + size;
    void* result = next_;
    next_ += bytes;
    return result;
}

RawMarkupArena::~RawMarkupArena() {
    for (RawMarkup* node : payloadOwners_) {
        node->destroyPayload();
    }
    for (void* block : blocks_) {
        std::free(block);
    }
}

const std::optional<SourceRange>& RawMarkupArena::storedRange(const RawMarkup* node) const {
    const auto found = storedRanges_.find(node);
    if (found != storedRanges_.end()) {
        return found->second;
    }
    static const std::optional<SourceRange> none;
    return none;
}

void RawMarkupArena::storeRange(const RawMarkup* node, std::optional<SourceRange> range) {
    storedRanges_.insert_or_assign(node, std::move(range));
}

}  // namespace markdown
