// Immutable, reference-counted raw nodes: the storage that every document tree is made of and that
// trees share. A raw node has no identity, parent or position of its own.
#pragma once

#include "Markdown/Base/RawMarkupData.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace markdown {

class RawMarkup;

/// A counted, owning reference to a raw node (atomic counts; null only when moved from or
/// default-constructed).
class RawMarkupRef {
public:
    RawMarkupRef() noexcept = default;
    RawMarkupRef(const RawMarkupRef& other) noexcept;
    RawMarkupRef(RawMarkupRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    RawMarkupRef& operator=(RawMarkupRef other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~RawMarkupRef();

    RawMarkup* get() const noexcept { return node_; }
    RawMarkup& operator*() const noexcept { return *node_; }
    RawMarkup* operator->() const noexcept { return node_; }
    explicit operator bool() const noexcept { return node_ != nullptr; }
    friend bool operator==(const RawMarkupRef& a, const RawMarkupRef& b) noexcept { return a.node_ == b.node_; }

private:
    friend class RawMarkup;
    explicit RawMarkupRef(RawMarkup* adopted) noexcept : node_(adopted) {}
    RawMarkup* node_ = nullptr;
};

struct RawMarkupHeader {
    RawMarkupData data;
    /// Number of child references; fixed at creation.
    int64_t childCount = 0;
    /// 1 + the children's subtree counts; fixed at creation.
    int64_t subtreeCount = 1;
    /// The source range the node was parsed from, if any.
    std::optional<SourceRange> parsedRange;
};

class RawMarkup {
public:
    /// The one factory of raw nodes: a single allocation holding the header and the child references.
    static RawMarkupRef create(RawMarkupData data, std::optional<SourceRange> parsedRange,
                               std::span<const RawMarkupRef> children);
    /// The same, taking over the given references instead of counting new ones.
    static RawMarkupRef create(RawMarkupData data, std::optional<SourceRange> parsedRange,
                               std::vector<RawMarkupRef>&& children);
    /// The same, moving the references out of `children` (which are left null).
    static RawMarkupRef createMoving(RawMarkupData data, std::optional<SourceRange> parsedRange,
                                     std::span<RawMarkupRef> children);
    static RawMarkupRef create(RawMarkupData data, std::optional<SourceRange> parsedRange = std::nullopt,
                               std::initializer_list<RawMarkupRef> children = {}) {
        return create(std::move(data), std::move(parsedRange),
                      std::span<const RawMarkupRef>(children.begin(), children.size()));
    }

    RawMarkup(const RawMarkup&) = delete;
    RawMarkup& operator=(const RawMarkup&) = delete;

    const RawMarkupHeader& header() const { return header_; }
    const RawMarkupData& data() const { return header_.data; }
    MarkupKind kind() const { return header_.data.kind(); }
    int64_t childCount() const { return header_.childCount; }
    int64_t subtreeCount() const { return header_.subtreeCount; }
    const std::optional<SourceRange>& parsedRange() const { return header_.parsedRange; }

    /// The one write to a raw node after its creation: the directive pre-parser's range adjustment,
    /// done before the tree is handed to anyone.
    void setParsedRange(std::optional<SourceRange> range) { header_.parsedRange = std::move(range); }

    /// The child reference at 0 <= index < childCount; any other index stops the program.
    const RawMarkupRef& child(int64_t index) const;
    std::span<const RawMarkupRef> children() const {
        return {childStorage(), static_cast<std::size_t>(header_.childCount)};
    }

    /// Same kinds and payloads (text by canonical equivalence) in the same shape; ranges are not
    /// compared.
    bool hasSameStructure(const RawMarkup& other) const;

    /// A new node with this node's data, the child at `index` replaced, and either this node's own
    /// range (preserveRange) or the new child's. An index outside the children stops the program.
    RawMarkupRef substitutingChild(RawMarkupRef newChild, int64_t index, bool preserveRange) const;

private:
    friend class RawMarkupRef;

    explicit RawMarkup(RawMarkupHeader header) : header_(std::move(header)) {}
    ~RawMarkup() = default;

    static RawMarkup* allocate(RawMarkupData data, std::optional<SourceRange> parsedRange, std::size_t childCount,
                               int64_t subtreeCount);
    RawMarkupRef* childStorage() const {
        return reinterpret_cast<RawMarkupRef*>(const_cast<char*>(reinterpret_cast<const char*>(this)) +
                                               sizeof(RawMarkup));
    }
    void retain() const noexcept { referenceCount_.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; true when it was the last.
    bool releaseReference() const noexcept {
        return referenceCount_.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    /// Frees a node whose last reference is gone, and every descendant that it held the last
    /// reference to, without recursion.
    static void destroy(RawMarkup* node) noexcept;

    mutable std::atomic<int64_t> referenceCount_{1};
    RawMarkupHeader header_;
};

inline RawMarkupRef::RawMarkupRef(const RawMarkupRef& other) noexcept : node_(other.node_) {
    if (node_) {
        node_->retain();
    }
}

inline RawMarkupRef::~RawMarkupRef() {
    if (node_ && node_->releaseReference()) {
        RawMarkup::destroy(node_);
    }
}

}  // namespace markdown
