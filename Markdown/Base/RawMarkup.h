// Immutable, reference-counted raw nodes: the storage that every document tree is made of and that
// trees share. A raw node has no identity, parent or position of its own.
//
// A node is one compact block: a header (kind, child count, subtree count, range as four 32-bit
// numbers), the kind's payload built in place, then its children. A parsed tree lives in one
// RawMarkupArena with one reference count for all of its nodes and their texts; nodes made by edits
// live on the heap, each with its own count and its own texts, and hold counted references to the
// nodes (and so the arenas) they point into. Children of a wide node form a persistent tree of
// chunks (ChildChunk, below) so that replacing one child copies a logarithmic part of the node.
#pragma once

#include "Markdown/Base/RawMarkupData.h"
#include "Markdown/Infrastructure/LifetimeBound.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace markdown {

class RawMarkup;
class ChildChunk;
class RawMarkupArena;

namespace detail {

/// The reference count of an arena, which all of its nodes share: the arena's base, so that
/// counting a reference to an arena node needs nothing of the arena but this.
class ArenaReferenceCount {
public:
    void retain() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }

protected:
    ArenaReferenceCount() = default;
    ~ArenaReferenceCount() = default;

    std::atomic<int64_t> references_{0};
};

/// The first field of every node and chunk: a heap object's reference count, or the arena that
/// owns an arena object (whose references count on the arena).
struct StorageHeader {
    enum Flags : uint8_t {
        inArena = 1,
        isChunk = 2,
        hasRange = 4,       // a node's compact range is set
        rangeStored = 8,    // a heap node's full range follows its children
        rangeInArena = 16,  // an arena node's range is kept by its arena (set after the parse)
        chunkedChildren = 32,
        starDelimited = 64,         // a parsed emphasis (or strong) read from runs of stars
        underscoreDelimited = 128,  // one read from runs of underscores
    };

    mutable std::atomic<intptr_t> word{1};
    uint8_t flags = 0;
    /// A node's kind, a chunk's height.
    uint8_t tag = 0;
    /// A node's child count, a chunk's entry count.
    uint32_t count = 0;

    ArenaReferenceCount* arenaCount() const {
        return reinterpret_cast<ArenaReferenceCount*>(word.load(std::memory_order_relaxed));
    }
    /// The arena of an arena object.
    RawMarkupArena* arena() const;
    void retain() const noexcept;
    /// Drops one reference and frees what it was the last reference to.
    void release() const noexcept;
};

/// The bytes a payload of each kind takes in its node, padded to 8.
template <class P>
constexpr uint16_t payloadBytesOf() {
    return std::is_empty_v<P> ? 0 : static_cast<uint16_t>((sizeof(P) + 7) & ~std::size_t{7});
}
template <std::size_t... I>
constexpr std::array<uint16_t, sizeof...(I)> payloadBytesTable(std::index_sequence<I...>) {
    return {payloadBytesOf<std::variant_alternative_t<I, RawMarkupData::Payload>>()...};
}
inline constexpr std::array<uint16_t, kMarkupKindCount> kPayloadBytes =
    payloadBytesTable(std::make_index_sequence<kMarkupKindCount>());

}  // namespace detail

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

    /// A reference that takes over one count already held on `node` (an arena's first reference,
    /// a newly built node).
    static RawMarkupRef adopting(RawMarkup* node) noexcept { return RawMarkupRef(node); }
    /// Gives up the reference without dropping its count.
    RawMarkup* leak() noexcept { return std::exchange(node_, nullptr); }
    /// A reference to the node of `owner` that holds no count of its own, for a holder that keeps
    /// the node alive by other means (a child's data through the parent data it holds) and ends the
    /// borrow with endBorrow() before the reference is destroyed.
    static RawMarkupRef borrowing(const RawMarkupRef& owner) noexcept { return RawMarkupRef(owner.node_); }
    /// Ends a borrow begun by borrowing(): the reference lets go of the node, whose count it never held.
    void endBorrow() noexcept { node_ = nullptr; }

private:
    /// Takes `node` as it is: adopting a count, or borrowing.
    explicit RawMarkupRef(RawMarkup* node) noexcept : node_(node) {}
    RawMarkup* node_ = nullptr;
};

/// What a node's header says about it, gathered (the range built) on demand.
struct RawMarkupHeader {
    RawMarkupData data;
    int64_t childCount = 0;
    int64_t subtreeCount = 1;
    std::optional<SourceRange> parsedRange;
};

class RawMarkup {
public:
    /// Children at most this many are kept in the node itself; wider nodes keep a chunk tree.
    static constexpr std::size_t kInlineChildren = 32;

    /// The one factory of heap nodes: a single allocation holding the header, payload and children.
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

    /// A parsed node's range as lines and columns, with its arena's source.
    struct CompactRange {
        int32_t startLine, startColumn, endLine, endColumn;
    };

    RawMarkup(const RawMarkup&) = delete;
    RawMarkup& operator=(const RawMarkup&) = delete;

    MarkupKind kind() const { return static_cast<MarkupKind>(header_.tag); }
    int64_t childCount() const { return header_.count; }
    int64_t subtreeCount() const { return subtreeCount_; }
    bool isInArena() const { return header_.flags & detail::StorageHeader::inArena; }

    /// The source range the node was parsed from, if any; built on each call.
    std::optional<SourceRange> parsedRange() const;
    /// The one write to a raw node after its creation: the directive pre-parser's range adjustment,
    /// done before the tree is handed to anyone.
    void setParsedRange(std::optional<SourceRange> range);
    /// The range of a parsed node as its lines and columns, in place, with the arena's source; null
    /// when the node has no range or keeps it another way. Read and moved by the same adjustment.
    CompactRange* compactParsedRange() { return rangeIsCompact() ? &range_ : nullptr; }
    /// The same, to read without the cost of a `SourceRange`.
    const CompactRange* compactParsedRange() const { return rangeIsCompact() ? &range_ : nullptr; }

    /// The payload of type P, or null when the kind differs.
    template <class P>
    const P* as() const MARKDOWN_LIFETIMEBOUND {
        constexpr MarkupKind wanted = RawMarkupData::kindOf<P>();
        if (kind() != wanted) {
            return nullptr;
        }
        if constexpr (std::is_empty_v<P>) {
            static const P empty{};
            return &empty;
        } else {
            return std::launder(reinterpret_cast<const P*>(payloadStorage()));
        }
    }
    /// The kind and payload, read in place.
    class DataView;
    DataView data() const MARKDOWN_LIFETIMEBOUND;
    /// A copy of the kind and payload.
    RawMarkupData copyData() const;
    /// A copy of everything the header says.
    RawMarkupHeader header() const { return {copyData(), childCount(), subtreeCount(), parsedRange()}; }

    /// The child reference at 0 <= index < childCount; any other index stops the program.
    const RawMarkupRef& child(int64_t index) const MARKDOWN_LIFETIMEBOUND {
        if (index >= 0 && index < childCount() && !hasChunkedChildren()) {
            return inlineChildren()[index];
        }
        return childInChunks(index);
    }
    /// The child at `index` and the sum of the subtree counts of the children before it.
    std::pair<const RawMarkupRef*, int64_t> childAndOffset(int64_t index) const MARKDOWN_LIFETIMEBOUND;

    /// The children in order, as a forward range of references.
    class ChildRange;
    ChildRange children() const MARKDOWN_LIFETIMEBOUND;

    /// The character of the delimiter runs that a parsed emphasis or strong emphasis was read from
    /// ('*' or '_'): a witness of a form that reads back. None for other nodes and built ones.
    std::optional<char> sourceDelimiter() const {
        return header_.flags & detail::StorageHeader::starDelimited         ? std::optional<char>('*')
               : header_.flags & detail::StorageHeader::underscoreDelimited ? std::optional<char>('_')
                                                                             : std::nullopt;
    }

    /// Same kinds and payloads (text by canonical equivalence) in the same shape; ranges are not
    /// compared.
    bool hasSameStructure(const RawMarkup& other) const;

    /// A new node with this node's data, the child at `index` replaced, and either this node's own
    /// range (preserveRange) or the new child's. An index outside the children stops the program.
    RawMarkupRef substitutingChild(RawMarkupRef newChild, int64_t index, bool preserveRange) const;

private:
    friend class RawMarkupRef;
    friend struct detail::StorageHeader;
    friend class RawMarkupArena;
    friend class ChildChunk;

    RawMarkup() = default;
    ~RawMarkup() = default;

    static std::size_t payloadBytes(MarkupKind kind) { return detail::kPayloadBytes[static_cast<std::size_t>(kind)]; }
    static std::size_t childrenOffset(MarkupKind kind) { return sizeof(RawMarkup) + payloadBytes(kind); }

    const void* payloadStorage() const { return reinterpret_cast<const char*>(this) + sizeof(RawMarkup); }
    void* payloadStorage() { return reinterpret_cast<char*>(this) + sizeof(RawMarkup); }
    bool hasChunkedChildren() const { return header_.flags & detail::StorageHeader::chunkedChildren; }
    /// The child at `index` of a chunked node; an index outside the children stops the program.
    const RawMarkupRef& childInChunks(int64_t index) const;
    /// The inline children (a node that is not chunked).
    const RawMarkupRef* inlineChildren() const {
        return reinterpret_cast<const RawMarkupRef*>(reinterpret_cast<const char*>(this) + childrenOffset(kind()));
    }
    /// The root of the chunk tree (a chunked node).
    ChildChunk* chunkRoot() const {
        return *reinterpret_cast<ChildChunk* const*>(reinterpret_cast<const char*>(this) + childrenOffset(kind()));
    }
    std::size_t childrenBytes() const {
        return hasChunkedChildren() ? sizeof(ChildChunk*) : header_.count * sizeof(RawMarkupRef);
    }
    bool rangeIsCompact() const {
        return (header_.flags & (detail::StorageHeader::hasRange | detail::StorageHeader::rangeStored |
                                 detail::StorageHeader::rangeInArena)) == detail::StorageHeader::hasRange;
    }
    std::optional<SourceRange>* storedRange() const {
        return reinterpret_cast<std::optional<SourceRange>*>(const_cast<char*>(reinterpret_cast<const char*>(this)) +
                                                             childrenOffset(kind()) + childrenBytes());
    }

    /// A heap node with its payload moved from `data` and room for `children` (built by the caller).
    static RawMarkup* allocateOnHeap(RawMarkupData&& data, std::optional<SourceRange>&& range, std::size_t childCount,
                                     bool chunked);
    /// Heap node over `children`, which it takes over (moved) or counts anew.
    template <class Children>
    static RawMarkupRef build(RawMarkupData&& data, std::optional<SourceRange>&& range, Children children, bool moving);
    void destroyPayload();
    /// Frees a heap node whose last reference is gone, and every heap object it held the last
    /// reference to, without recursion.
    static void destroy(RawMarkup* node) noexcept;

    detail::StorageHeader header_;
    int64_t subtreeCount_ = 1;
    CompactRange range_{};
};

static_assert(sizeof(RawMarkup) == 40);

/// A persistent chunk of a wide node's children: a leaf holds up to 32 child references, an inner
/// chunk up to 32 chunks; each keeps running totals of child and subtree counts.
class ChildChunk {
public:
    static constexpr int kWidth = 32;

    /// A heap chunk tree over counted references (more than one leaf's worth is fine), copied or moved.
    static ChildChunk* build(std::span<const RawMarkupRef> children);
    static ChildChunk* buildMoving(std::span<RawMarkupRef> children);

    int height() const { return header_.tag; }
    int count() const { return static_cast<int>(header_.count); }
    int64_t childTotal() const { return height() == 0 ? count() : childEnds()[count() - 1]; }
    int64_t subtreeTotal() const { return subtreeEnds()[count() - 1]; }

    /// The child at `index` and the sum of subtree counts before it.
    std::pair<const RawMarkupRef*, int64_t> locate(int64_t index) const;
    /// The leaf holding the child at `index`: its references and the index of its first child.
    std::pair<std::span<const RawMarkupRef>, int64_t> leafAt(int64_t index) const;
    /// A new heap tree equal to this one but for the child at `index`.
    ChildChunk* replacing(int64_t index, RawMarkupRef child) const;

    void retain() const noexcept { header_.retain(); }

private:
    friend class RawMarkup;
    friend struct detail::StorageHeader;
    friend class RawMarkupArena;

    ChildChunk() = default;
    /// The same in `arena` over the arena's own nodes, which it does not count.
    static ChildChunk* build(std::span<RawMarkup* const> children, RawMarkupArena* arena);
    /// One leaf in `arena` over at most kWidth of the arena's own nodes.
    static ChildChunk* buildLeaf(std::span<RawMarkup* const> children, RawMarkupArena* arena);
    /// The tree over a level of chunks, built from `level` up.
    static ChildChunk* buildAbove(std::vector<ChildChunk*> level, RawMarkupArena* arena);
    static ChildChunk* allocate(int height, int count, RawMarkupArena* arena);
    static std::size_t bytesFor(int height, int count);
    template <class Child, class Place>
    static ChildChunk* buildLeaf(std::span<Child> children, RawMarkupArena* arena, Place& place);
    template <class Child, class Place>
    static ChildChunk* buildLevels(std::span<Child> children, RawMarkupArena* arena, Place&& place);

    const RawMarkupRef* items() const {
        return reinterpret_cast<const RawMarkupRef*>(reinterpret_cast<const char*>(this) + sizeof(ChildChunk));
    }
    ChildChunk* const* chunks() const {
        return reinterpret_cast<ChildChunk* const*>(reinterpret_cast<const char*>(this) + sizeof(ChildChunk));
    }
    int64_t* subtreeEnds() const {
        return reinterpret_cast<int64_t*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + sizeof(ChildChunk) +
                                          count() * sizeof(void*));
    }
    int64_t* childEnds() const { return subtreeEnds() + count(); }

    detail::StorageHeader header_;
};

/// The children of a node, in order.
class RawMarkup::ChildRange {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RawMarkupRef;
        using difference_type = std::ptrdiff_t;
        using pointer = const RawMarkupRef*;
        using reference = const RawMarkupRef&;

        Iterator() = default;
        Iterator(const RawMarkup* parent, int64_t index) : parent_(parent), index_(index) { reposition(); }
        const RawMarkupRef& operator*() const { return *current_; }
        const RawMarkupRef* operator->() const { return current_; }
        Iterator& operator++() {
            ++index_;
            if (++current_ == leafEnd_) {
                reposition();
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator copy = *this;
            ++*this;
            return copy;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

    private:
        void reposition() {
            if (parent_ && index_ < parent_->childCount() && !parent_->hasChunkedChildren()) {
                current_ = parent_->inlineChildren() + index_;
                leafEnd_ = parent_->inlineChildren() + parent_->childCount();
            } else {
                repositionInChunks();
            }
        }
        /// Places the iterator in the chunk that holds its index, or at the end.
        void repositionInChunks();
        const RawMarkup* parent_ = nullptr;
        int64_t index_ = 0;
        const RawMarkupRef* current_ = nullptr;
        const RawMarkupRef* leafEnd_ = nullptr;
    };

    explicit ChildRange(const RawMarkup* parent) : parent_(parent) {}
    Iterator begin() const { return Iterator(parent_, 0); }
    Iterator end() const { return Iterator(parent_, parent_->childCount()); }
    std::size_t size() const { return static_cast<std::size_t>(parent_->childCount()); }
    bool empty() const { return parent_->childCount() == 0; }
    const RawMarkupRef& operator[](std::size_t index) const { return parent_->child(static_cast<int64_t>(index)); }
    const RawMarkupRef& front() const { return parent_->child(0); }
    const RawMarkupRef& back() const { return parent_->child(parent_->childCount() - 1); }
    std::vector<RawMarkupRef> toVector() const { return std::vector<RawMarkupRef>(begin(), end()); }

private:
    const RawMarkup* parent_;
};

inline RawMarkup::ChildRange RawMarkup::children() const MARKDOWN_LIFETIMEBOUND { return ChildRange(this); }

/// A node's kind and payload where they are stored; converts to a RawMarkupData copy.
class RawMarkup::DataView {
public:
    explicit DataView(const RawMarkup& node) : node_(&node) {}
    MarkupKind kind() const { return node_->kind(); }
    template <class P>
    const P* as() const {
        return node_->as<P>();
    }
    operator RawMarkupData() const { return node_->copyData(); }
    /// A copy of the payload variant.
    RawMarkupData::Payload payload() const { return node_->copyData().payload(); }
    std::string description() const { return node_->copyData().description(); }
    friend bool operator==(const DataView& a, const DataView& b) { return a.node_->copyData() == b.node_->copyData(); }
    friend bool operator==(const DataView& a, const RawMarkupData& b) { return a.node_->copyData() == b; }

private:
    const RawMarkup* node_;
};

inline RawMarkup::DataView RawMarkup::data() const MARKDOWN_LIFETIMEBOUND { return DataView(*this); }

namespace detail {

inline void StorageHeader::retain() const noexcept {
    if (flags & inArena) {
        arenaCount()->retain();
    } else {
        word.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace detail

inline RawMarkupRef::RawMarkupRef(const RawMarkupRef& other) noexcept : node_(other.node_) {
    if (node_) {
        node_->header_.retain();
    }
}

inline RawMarkupRef::~RawMarkupRef() {
    if (node_) {
        node_->header_.release();
    }
}

}  // namespace markdown
