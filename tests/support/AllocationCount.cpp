/*
 * Replaces the process's global operator new and delete with versions that allocate through malloc
 * or aligned_alloc and keep two relaxed atomic counters: one for the number of allocations ever
 * asked for, and one for the bytes currently held, as malloc_usable_size reports them. Each delete
 * form frees through release, which takes off what counted added, so the byte total only covers
 * live blocks.
 */
#include "tests/support/AllocationCount.h"

#include <malloc.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> allocations{0};
std::atomic<int64_t> bytes{0};

// The usable size can exceed the size asked for; release subtracts the same measure, so each block
// adds and removes the same amount.
void* counted(void* memory) {
    bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    return memory;
}

// Deleting null frees nothing and leaves the counters unchanged.
void release(void* memory) {
    if (memory) {
        bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
        std::free(memory);
    }
}

// The count goes up even when the allocation fails. Size 0 asks malloc for 1 byte so that new
// still returns a distinct pointer.
void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return counted(memory);
    }
    throw std::bad_alloc();
}

// Rounds the size up to the alignment: size 10 with alignment 16 gives 16, size 32 stays 32, and
// size 0 gives 16.
void* allocate(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align + (size == 0 ? align : 0))) {
        return counted(memory);
    }
    throw std::bad_alloc();
}

}  // namespace

namespace testsupport {

int64_t allocationCount() { return allocations.load(std::memory_order_relaxed); }
int64_t allocatedBytes() { return bytes.load(std::memory_order_relaxed); }

}  // namespace testsupport

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow form turns bad_alloc into nullptr.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocate(size, alignment); }

// free also accepts aligned_alloc memory, so every form of delete, aligned or not, goes through
// release.
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
