// Memory for many short-lived objects of one size, such as the node values a walk makes and drops
// node after node: a block given back is handed out again before new memory is taken, and all of it
// is freed at once with the pool. The first blocks lie in the pool itself, so a short walk takes no
// memory from the global allocator at all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace markdown {

/// Blocks of the size asked for first; other sizes go to the global allocator. The pool must
/// outlive every block it hands out.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* allocate(std::size_t bytes) {
        if (blockBytes_ == 0) {
            blockBytes_ = roundedUp(bytes);
            chunk_ = inlineBlocks_;
            chunkBlocks_ = sizeof inlineBlocks_ / blockBytes_;
        }
        if (roundedUp(bytes) != blockBytes_) {
            return ::operator new(bytes);
        }
        if (free_) {
            return std::exchange(free_, free_->next);
        }
        if (chunkUsed_ == chunkBlocks_) {
            // The blocks are handed out as they are: constructing an object is what fills them.
            chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockBytes_ * blocksPerChunk));
            chunk_ = chunks_.back().get();
            chunkBlocks_ = blocksPerChunk;
            chunkUsed_ = 0;
        }
        return chunk_ + blockBytes_ * chunkUsed_++;
    }

    void deallocate(void* block, std::size_t bytes) noexcept {
        if (roundedUp(bytes) != blockBytes_) {
            ::operator delete(block);
            return;
        }
        free_ = ::new (block) FreeBlock{free_};
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t blocksPerChunk = 64;
    /// The room of the blocks that lie in the pool itself.
    static constexpr std::size_t inlineBytes = 1024;
    static std::size_t roundedUp(std::size_t bytes) {
        constexpr std::size_t alignment = alignof(std::max_align_t);
        return (std::max(bytes, sizeof(FreeBlock)) + alignment - 1) / alignment * alignment;
    }

    std::size_t blockBytes_ = 0;
    FreeBlock* free_ = nullptr;
    /// The chunk blocks are taken from, its room in blocks and how many of them are handed out.
    std::byte* chunk_ = nullptr;
    std::size_t chunkBlocks_ = 0;
    std::size_t chunkUsed_ = 0;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    alignas(std::max_align_t) std::byte inlineBlocks_[inlineBytes];
};

/// A standard allocator over a BlockPool, for std::allocate_shared.
template <class T>
class BlockPoolAllocator {
public:
    using value_type = T;

    explicit BlockPoolAllocator(BlockPool& pool) noexcept : pool_(&pool) {}
    template <class U>
    BlockPoolAllocator(const BlockPoolAllocator<U>& other) noexcept : pool_(other.pool()) {}

    T* allocate(std::size_t count) { return static_cast<T*>(pool_->allocate(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { pool_->deallocate(block, count * sizeof(T)); }

    BlockPool* pool() const noexcept { return pool_; }
    template <class U>
    friend bool operator==(const BlockPoolAllocator& a, const BlockPoolAllocator<U>& b) noexcept {
        return a.pool() == b.pool();
    }

private:
    BlockPool* pool_;
};

}  // namespace markdown
