// Values that stay where they are put, appended in chunks that are reserved once and never grow.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace markdown {

/// A sequence to which values are only appended: a new value never moves the others, so references
/// and pointers to them hold until the store is destroyed (moving the store keeps them too). Memory
/// is taken a chunk of kChunkSize values at a time.
template <class T, std::size_t kChunkSize = 256>
class StableStore {
public:
    StableStore() = default;
    StableStore(StableStore&&) noexcept = default;
    StableStore& operator=(StableStore&&) noexcept = default;
    StableStore(const StableStore&) = delete;
    StableStore& operator=(const StableStore&) = delete;

    /// Appends the value; the reference stays valid.
    T& push_back(T&& value) {
        if (chunks_.empty() || chunks_.back().size() == kChunkSize) {
            chunks_.emplace_back().reserve(kChunkSize);
        }
        ++size_;
        return chunks_.back().emplace_back(std::move(value));
    }

    T& operator[](std::size_t index) { return chunks_[index / kChunkSize][index % kChunkSize]; }
    const T& operator[](std::size_t index) const { return chunks_[index / kChunkSize][index % kChunkSize]; }
    const T& front() const { return chunks_.front().front(); }
    std::size_t size() const { return size_; }

private:
    std::vector<std::vector<T>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace markdown
