// The storage of one parsed document's raw nodes: bump-allocated blocks, the source URL the nodes
// share and one reference count for all of them.
#pragma once

#include "Markdown/Infrastructure/SourceLocation.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace markdown {

class RawMarkup;

/// The storage of one parsed document: its nodes, the source URL they share, one reference count.
class RawMarkupArena {
public:
    explicit RawMarkupArena(std::optional<SourceURL> source);
    RawMarkupArena(const RawMarkupArena&) = delete;
    RawMarkupArena& operator=(const RawMarkupArena&) = delete;

    const std::optional<SourceURL>& source() const { return source_; }

    /// Uninitialized, 8-aligned bytes that live as long as the arena.
    void* allocate(std::size_t bytes) {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(end_ - next_) < bytes) [[unlikely]] {
            grow(bytes);
        }
        void* result = next_;
        next_ += bytes;
        return result;
    }

    /// A node whose payload holds memory of its own, to be destroyed with the arena (the payloads
    /// of other nodes need no destructor).
    void destroyWithArena(RawMarkup* node) { payloadOwners_.push_back(node); }

    void retain() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

    /// Ranges set on arena nodes after the parse that the compact form cannot hold.
    const std::optional<SourceRange>& storedRange(const RawMarkup* node) const;
    void storeRange(const RawMarkup* node, std::optional<SourceRange> range);

private:
    ~RawMarkupArena();
    void grow(std::size_t bytes);

    std::atomic<int64_t> references_{0};
    std::optional<SourceURL> source_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::vector<void*> blocks_;
    std::size_t lastBlockBytes_ = 0;
    std::vector<RawMarkup*> payloadOwners_;
    std::unordered_map<const RawMarkup*, std::optional<SourceRange>> storedRanges_;
};

}  // namespace markdown
