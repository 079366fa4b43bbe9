// The storage of one parsed document's raw nodes: bump-allocated blocks, the source URL the nodes
// share and one reference count for all of them.
#pragma once

#include "Markdown/Base/RawMarkup.h"
#include "Markdown/Infrastructure/SourceLocation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace markdown {

namespace detail {

/// Whether a payload built in an arena needs its destructor run.
template <class P>
bool ownsMemory(const P&) {
    return true;
}
inline bool ownsMemory(const RawMarkupData::Text& p) { return p.string.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::InlineCode& p) { return p.code.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::InlineHTML& p) { return p.rawHTML.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::HTMLBlock& p) { return p.rawHTML.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::CustomInline& p) { return p.text.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::InlineAttributes& p) { return p.attributes.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::SymbolLink& p) { return p.destination.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::CodeBlock& p) { return p.code.ownsMemory() || p.language.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::Link& p) { return p.destination.ownsMemory() || p.title.ownsMemory(); }
inline bool ownsMemory(const RawMarkupData::Image& p) { return p.source.ownsMemory() || p.title.ownsMemory(); }

}  // namespace detail

/// The storage of one parsed document: its nodes, the source URL they share, one reference count.
class RawMarkupArena : public detail::ArenaReferenceCount {
public:
    explicit RawMarkupArena(std::optional<SourceURL> source);
    RawMarkupArena(const RawMarkupArena&) = delete;
    RawMarkupArena& operator=(const RawMarkupArena&) = delete;

    const std::optional<SourceURL>& source() const { return source_; }

    /// Uninitialized, 8-aligned bytes that live as long as the arena.
    void* allocate(std::size_t bytes) {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(end_ - next_) < bytes) [[unlikely]] {
            return allocateSlowly(bytes);
        }
        void* result = next_;
        next_ += bytes;
        return result;
    }

    /// A payload text of `bytes`: in place when short, else over a copy in this arena that it lends.
    PayloadText copyText(std::string_view bytes) {
        if (bytes.size() <= PayloadText::kInPlaceBytes) {
            return PayloadText(bytes);
        }
        char* copy = static_cast<char*>(allocate(bytes.size()));
        std::memcpy(copy, bytes.data(), bytes.size());
        return PayloadText::lending(std::string_view(copy, bytes.size()));
    }

    /// Records the delimiter character ('*' or '_') a parsed emphasis was read from; any other
    /// character records nothing.
    static void setSourceDelimiter(RawMarkup* node, char delimiter) {
        node->header_.flags |= delimiter == '*'   ? detail::StorageHeader::starDelimited
                               : delimiter == '_' ? detail::StorageHeader::underscoreDelimited
                                                  : 0;
    }

    /// A node in this arena whose payload of type P is built in place by `makePayload(void*)`, with a
    /// compact range and the arena's nodes `children`, which it does not count.
    template <class P, class MakePayload>
    RawMarkup* createNode(MarkupKind kind, const RawMarkup::CompactRange* range, std::span<RawMarkup* const> children,
                          MakePayload&& makePayload);

    /// The children of a node to be, gathered one by one: once there are more than fit in the node
    /// itself, each full leaf of their chunk tree is laid out as it fills, so that a node of
    /// millions of children needs no list of them all.
    class ChildList {
    public:
        explicit ChildList(RawMarkupArena& arena) : arena_(arena) {}
        void append(RawMarkup* child) {
            if (waiting_.size() == ChildChunk::kWidth) [[unlikely]] {
                arena_.layOutLeaf(*this);
            }
            waiting_.push_back(child);
        }

    private:
        friend class RawMarkupArena;
        RawMarkupArena& arena_;
        std::vector<RawMarkup*> waiting_;
        std::vector<ChildChunk*> leaves_;
    };

    /// A node like the one `createNode` makes, over the children gathered in `children`, which it
    /// leaves empty.
    template <class P, class MakePayload>
    RawMarkup* createNode(MarkupKind kind, const RawMarkup::CompactRange* range, ChildList& children,
                          MakePayload&& makePayload);

    /// A node whose payload holds memory of its own, to be destroyed with the arena (the payloads
    /// of other nodes need no destructor).
    void destroyWithArena(RawMarkup* node) { payloadOwners_.push_back(node); }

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
    /// A node of `childCount` children with `childrenBytes` for them, all but its children set.
    template <class P, class MakePayload>
    RawMarkup* startNode(MarkupKind kind, const RawMarkup::CompactRange* range, std::size_t childCount,
                         std::size_t childrenBytes, MakePayload&& makePayload);
    static void setChunkRoot(RawMarkup* node, ChildChunk* root);
    /// Turns the children waiting in `children` into a leaf of their chunk tree.
    void layOutLeaf(ChildList& children) {
        children.leaves_.push_back(ChildChunk::buildLeaf(children.waiting_, this));
        children.waiting_.clear();
    }
    void* allocateSlowly(std::size_t bytes);

    std::optional<SourceURL> source_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::vector<void*> blocks_;
    std::size_t lastBlockBytes_ = 0;
    std::vector<RawMarkup*> payloadOwners_;
    std::unordered_map<const RawMarkup*, std::optional<SourceRange>> storedRanges_;
};

template <class P, class MakePayload>
RawMarkup* RawMarkupArena::startNode(MarkupKind kind, const RawMarkup::CompactRange* range, std::size_t childCount,
                                     std::size_t childrenBytes, MakePayload&& makePayload) {
    auto* node = new (allocate(RawMarkup::childrenOffset(kind) + childrenBytes)) RawMarkup();
    detail::ArenaReferenceCount* count = this;
    node->header_.word.store(reinterpret_cast<intptr_t>(count), std::memory_order_relaxed);
    node->header_.flags = detail::StorageHeader::inArena;
    node->header_.tag = static_cast<uint8_t>(kind);
    node->header_.count = static_cast<uint32_t>(childCount);
    if (range) {
        node->range_ = *range;
        node->header_.flags |= detail::StorageHeader::hasRange;
    }
    if constexpr (!std::is_empty_v<P>) {
        makePayload(node->payloadStorage());
        if constexpr (!std::is_trivially_destructible_v<P>) {
            if (detail::ownsMemory(*std::launder(reinterpret_cast<const P*>(node->payloadStorage())))) {
                destroyWithArena(node);
            }
        }
    }
    return node;
}

inline void RawMarkupArena::setChunkRoot(RawMarkup* node, ChildChunk* root) {
    *reinterpret_cast<ChildChunk**>(reinterpret_cast<char*>(node) + RawMarkup::childrenOffset(node->kind())) = root;
    node->header_.flags |= detail::StorageHeader::chunkedChildren;
    node->subtreeCount_ = 1 + root->subtreeTotal();
}

template <class P, class MakePayload>
RawMarkup* RawMarkupArena::createNode(MarkupKind kind, const RawMarkup::CompactRange* range,
                                      std::span<RawMarkup* const> children, MakePayload&& makePayload) {
    if (children.size() > RawMarkup::kInlineChildren) {
        RawMarkup* node = startNode<P>(kind, range, children.size(), sizeof(ChildChunk*), makePayload);
        setChunkRoot(node, ChildChunk::build(children, this));
        return node;
    }
    RawMarkup* node = startNode<P>(kind, range, children.size(), children.size() * sizeof(RawMarkupRef), makePayload);
    auto* childSlots = reinterpret_cast<RawMarkupRef*>(reinterpret_cast<char*>(node) + RawMarkup::childrenOffset(kind));
    int64_t subtree = 1;
    for (std::size_t i = 0; i < children.size(); ++i) {
        subtree += children[i]->subtreeCount_;
        new (childSlots + i) RawMarkupRef(RawMarkupRef::adopting(children[i]));
    }
    node->subtreeCount_ = subtree;
    return node;
}

template <class P, class MakePayload>
RawMarkup* RawMarkupArena::createNode(MarkupKind kind, const RawMarkup::CompactRange* range, ChildList& children,
                                      MakePayload&& makePayload) {
    if (children.leaves_.empty()) {
        RawMarkup* node = createNode<P>(kind, range, children.waiting_, makePayload);
        children.waiting_.clear();
        return node;
    }
    if (!children.waiting_.empty()) {
        layOutLeaf(children);
    }
    ChildChunk* root = ChildChunk::buildAbove(std::move(children.leaves_), this);
    children.leaves_.clear();
    RawMarkup* node =
        startNode<P>(kind, range, static_cast<std::size_t>(root->childTotal()), sizeof(ChildChunk*), makePayload);
    setChunkRoot(node, root);
    return node;
}

}  // namespace markdown
