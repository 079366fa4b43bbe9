/*
 * Builds heap nodes in one allocation, reads and sets their ranges, indexes their children and
 * frees whole trees. Payloads stored in place are destroyed and copied through a per-kind table of
 * functions built from the payload variant. A node with more than kInlineChildren children points
 * to a ChildChunk tree whose inner chunks keep running child and subtree totals, so locate, leafAt
 * and replacing descend one chunk per level. Heap objects count references in their header word,
 * while arena objects count on their arena; destroy reuses dead header words as links, so teardown
 * needs no recursion.
 */
#include "Markdown/Base/RawMarkup.h"

#include "Markdown/Base/Internal/RawMarkupArena.h"
#include "Markdown/Infrastructure/FatalError.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>

namespace markdown {

namespace {

using Payload = RawMarkupData::Payload;
using Header = detail::StorageHeader;

/// Per-kind operations on a payload stored in place, indexed by kind.
struct PayloadOperations {
    void (*destroy)(void*);
    RawMarkupData (*copy)(const void*);
};

// destroy stays null for trivially destructible payloads, and destroyPayload then skips the call.
// copy builds an empty payload from nothing, because such payloads take no bytes in the node and
// nothing stored there can be read.
template <class P>
constexpr PayloadOperations operationsFor() {
    PayloadOperations operations{nullptr, nullptr};
    if constexpr (!std::is_trivially_destructible_v<P>) {
        operations.destroy = [](void* payload) { std::launder(static_cast<P*>(payload))->~P(); };
    }
    operations.copy = [](const void* payload) -> RawMarkupData {
        if constexpr (std::is_empty_v<P>) {
            (void)payload;
            return RawMarkupData(P{});
        } else {
            return RawMarkupData(*std::launder(static_cast<const P*>(payload)));
        }
    };
    return operations;
}

template <std::size_t... I>
constexpr std::array<PayloadOperations, sizeof...(I)> operationsTable(std::index_sequence<I...>) {
    return {operationsFor<std::variant_alternative_t<I, Payload>>()...};
}

constexpr auto kOperations = operationsTable(std::make_index_sequence<kMarkupKindCount>());

const PayloadOperations& operationsOf(MarkupKind kind) { return kOperations[static_cast<std::size_t>(kind)]; }

// Payloads are placed right after the 40-byte header, with sizes padded to 8, so no payload may
// need a stricter alignment than 8.
static_assert(alignof(Payload) <= 8);

// Tells whether a line or column fits CompactRange's 32-bit fields; if not, setParsedRange keeps
// the range in the arena.
bool fitsCompactly(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Subtree counts are summed over whole trees; an overflow stops the program instead of wrapping.
int64_t addCounts(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        fatalError("Subtree count overflows");
    }
    return sum;
}

void freeStorage(void* memory) { ::operator delete(memory); }

}  // namespace

// MARK: - Ownership

RawMarkupArena* detail::StorageHeader::arena() const { return static_cast<RawMarkupArena*>(arenaCount()); }

// An arena object drops one count on its arena. A heap object is freed when fetch_sub returns 1,
// meaning this was its last count; destroy then tells a node from a chunk by its flags.
void detail::StorageHeader::release() const noexcept {
    if (flags & inArena) {
        arena()->release();
    } else if (word.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        RawMarkup::destroy(reinterpret_cast<RawMarkup*>(const_cast<StorageHeader*>(this)));
    }
}

void RawMarkup::destroyPayload() {
    if (auto destroy = operationsOf(kind()).destroy) {
        destroy(payloadStorage());
    }
}

void RawMarkup::destroy(RawMarkup* first) noexcept {
    // Heap objects waiting to be freed (nodes and chunks, told apart by their flags) form a stack
    // linked through their reference words, which are dead once a count reaches zero: freeing any
    // tree needs neither recursion nor allocation.
    const auto link = [](Header* pending, Header* next) {
        pending->word.store(reinterpret_cast<intptr_t>(next), std::memory_order_relaxed);
    };
    // The first object already has no references, so its word is free to hold the link. It starts
    // as the only pending entry.
    Header* pending = &first->header_;
    link(pending, nullptr);
    // Arena objects are never pushed, because their arena's count takes the release. A heap object
    // is pushed only when this drop removed its last count.
    const auto drop = [&pending, &link](const Header& header) {
        if (header.flags & Header::inArena) {
            header.arena()->release();
        } else if (header.word.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Header* dead = const_cast<Header*>(&header);
            link(dead, pending);
            pending = dead;
        }
    };
    while (pending) {
        Header* current = pending;
        // The link is read before current is freed.
        pending = reinterpret_cast<Header*>(current->word.load(std::memory_order_relaxed));
        if (current->flags & Header::isChunk) {
            auto* chunk = reinterpret_cast<ChildChunk*>(current);
            for (int i = 0; i < chunk->count(); ++i) {
                if (chunk->height() == 0) {
                    // leak takes the child out of the slot, so its count is released exactly once,
                    // through drop.
                    RawMarkup* child = const_cast<RawMarkupRef&>(chunk->items()[i]).leak();
                    drop(child->header_);
                } else {
                    // Inner entries are plain chunk pointers; their counts live in the chunks' own
                    // headers.
                    drop(chunk->chunks()[i]->header_);
                }
            }
            freeStorage(chunk);
            continue;
        }
        auto* node = reinterpret_cast<RawMarkup*>(current);
        node->destroyPayload();
        // A heap node keeps its full optional range after its children, and that range is
        // destroyed in place before the memory goes.
        if (node->header_.flags & Header::rangeStored) {
            std::destroy_at(node->storedRange());
        }
        if (node->hasChunkedChildren()) {
            // The root chunk is dropped as one object; its entries are handled when it is popped
            // from the stack.
            drop(node->chunkRoot()->header_);
        } else {
            auto* children = const_cast<RawMarkupRef*>(node->inlineChildren());
            for (int64_t i = 0; i < node->childCount(); ++i) {
                // Null slots, such as moved-from references, are skipped.
                if (RawMarkup* child = children[i].leak()) {
                    drop(child->header_);
                }
            }
        }
        node->~RawMarkup();
        freeStorage(node);
    }
}

// MARK: - Nodes

RawMarkup* RawMarkup::allocateOnHeap(RawMarkupData&& data, std::optional<SourceRange>&& range, std::size_t childCount,
                                     bool chunked) {
    // The child count is kept in the header's 32-bit count field.
    precondition(childCount <= std::numeric_limits<uint32_t>::max(), "Too many children for one node");
    const MarkupKind kind = data.kind();
    // A chunked node keeps only the root chunk pointer where its children would be.
    const std::size_t childrenBytes = chunked ? sizeof(ChildChunk*) : childCount * sizeof(RawMarkupRef);
    // The layout is header, padded payload, children, then the full optional range. This matches
    // childrenOffset and storedRange.
    void* memory = ::operator new(childrenOffset(kind) + childrenBytes + sizeof(std::optional<SourceRange>));
    auto* node = new (memory) RawMarkup();
    // A heap node always has a range slot, so rangeStored is set even for an empty range, and
    // parsedRange checks it first. The flags and count must be set before storedRange() is used
    // below, because its offset depends on them.
    node->header_.flags = Header::rangeStored | (chunked ? Header::chunkedChildren : 0);
    node->header_.tag = static_cast<uint8_t>(kind);
    node->header_.count = static_cast<uint32_t>(childCount);
    std::visit(
        [node](auto&& payload) {
            using P = std::decay_t<decltype(payload)>;
            // An empty payload takes no bytes; as() returns a shared static object for it.
            if constexpr (!std::is_empty_v<P>) {
                new (node->payloadStorage()) P(std::move(payload));
            }
        },
        std::move(data).payload());
    new (node->storedRange()) std::optional<SourceRange>(std::move(range));
    return node;
}

template <class Children>
RawMarkupRef RawMarkup::build(RawMarkupData&& data, std::optional<SourceRange>&& range, Children children,
                              bool moving) {
    // More than 32 children go into a chunk tree. For example, 33 children make leaves of 32 and 1
    // under one inner chunk.
    const bool chunked = children.size() > kInlineChildren;
    RawMarkup* node = allocateOnHeap(std::move(data), std::move(range), children.size(), chunked);
    char* storage = reinterpret_cast<char*>(node) + childrenOffset(node->kind());
    // Starts at 1 for the node itself. A node whose two children each have a subtree count of 1
    // gets 3.
    int64_t subtree = 1;
    if (chunked) {
        ChildChunk* root;
        // A span of const references can only be copied; moving applies only to mutable spans.
        if constexpr (std::is_const_v<typename Children::element_type>) {
            root = ChildChunk::build(children);
        } else {
            root =
                moving ? ChildChunk::buildMoving(children) : ChildChunk::build(std::span<const RawMarkupRef>(children));
        }
        *reinterpret_cast<ChildChunk**>(storage) = root;
        subtree = addCounts(subtree, root->subtreeTotal());
    } else {
        auto* slots = reinterpret_cast<RawMarkupRef*>(storage);
        for (std::size_t i = 0; i < children.size(); ++i) {
            subtree = addCounts(subtree, children[i]->subtreeCount());
            if constexpr (std::is_const_v<typename Children::element_type>) {
                new (slots + i) RawMarkupRef(children[i]);
            } else if (moving) {
                new (slots + i) RawMarkupRef(std::move(children[i]));
            } else {
                new (slots + i) RawMarkupRef(children[i]);
            }
        }
    }
    node->subtreeCount_ = subtree;
    // The new node's header word starts at 1, and adopting takes that count over.
    return RawMarkupRef::adopting(node);
}

RawMarkupRef RawMarkup::create(RawMarkupData data, std::optional<SourceRange> parsedRange,
                               std::span<const RawMarkupRef> children) {
    return build(std::move(data), std::move(parsedRange), children, false);
}

RawMarkupRef RawMarkup::create(RawMarkupData data, std::optional<SourceRange> parsedRange,
                               std::vector<RawMarkupRef>&& children) {
    RawMarkupRef node = build(std::move(data), std::move(parsedRange), std::span<RawMarkupRef>(children), true);
    // build moved every reference out, leaving nulls; clear drops those empty references.
    children.clear();
    return node;
}

RawMarkupRef RawMarkup::createMoving(RawMarkupData data, std::optional<SourceRange> parsedRange,
                                     std::span<RawMarkupRef> children) {
    return build(std::move(data), std::move(parsedRange), children, true);
}

// The checks run in this order: a heap node's full stored range, then a range kept by the arena,
// then the compact numbers paired with the arena's source.
std::optional<SourceRange> RawMarkup::parsedRange() const {
    const uint8_t flags = header_.flags;
    if (flags & Header::rangeStored) {
        return *storedRange();
    }
    if (flags & Header::rangeInArena) {
        return header_.arena()->storedRange(this);
    }
    if (!(flags & Header::hasRange)) {
        return std::nullopt;
    }
    const std::optional<SourceURL>& source = header_.arena()->source();
    return SourceRange(SourceLocation(range_.startLine, range_.startColumn, source),
                       SourceLocation(range_.endLine, range_.endColumn, source));
}

void RawMarkup::setParsedRange(std::optional<SourceRange> range) {
    if (header_.flags & Header::rangeStored) {
        *storedRange() = std::move(range);
        return;
    }
    // Both arena range flags are cleared first, so a removed range, or one that moves between the
    // compact and arena forms, leaves no stale flag behind.
    header_.flags &= static_cast<uint8_t>(~(Header::hasRange | Header::rangeInArena));
    if (!range) {
        return;
    }
    // Nodes from allocateOnHeap always take the branch above, so here the header word is read as
    // the node's arena.
    const std::optional<SourceURL>& source = header_.arena()->source();
    const SourceLocation& start = range->start();
    const SourceLocation& end = range->end();
    // The compact form stores no source. It is used only when all four numbers fit in 32 bits and
    // both ends name the arena's own source; for example, a line above 2^31-1 goes to the arena.
    if (fitsCompactly(start.line) && fitsCompactly(start.column) && fitsCompactly(end.line) &&
        fitsCompactly(end.column) && start.source == source && end.source == source) {
        range_ = {static_cast<int32_t>(start.line), static_cast<int32_t>(start.column), static_cast<int32_t>(end.line),
                  static_cast<int32_t>(end.column)};
        header_.flags |= Header::hasRange;
    } else {
        header_.arena()->storeRange(this, std::move(range));
        header_.flags |= Header::rangeInArena;
    }
}

RawMarkupData RawMarkup::copyData() const { return operationsOf(kind()).copy(payloadStorage()); }

const RawMarkupRef& RawMarkup::childInChunks(int64_t index) const {
    precondition(index >= 0 && index < childCount(), "Raw child index out of range");
    return *chunkRoot()->locate(index).first;
}

// Inline children sum the subtree counts of the at most 32 earlier siblings; chunked children use
// the running totals.
std::pair<const RawMarkupRef*, int64_t> RawMarkup::childAndOffset(int64_t index) const MARKDOWN_LIFETIMEBOUND {
    precondition(index >= 0 && index < childCount(), "Raw child index out of range");
    if (hasChunkedChildren()) {
        return chunkRoot()->locate(index);
    }
    const RawMarkupRef* children = inlineChildren();
    int64_t before = 0;
    for (int64_t i = 0; i < index; ++i) {
        before += children[i]->subtreeCount();
    }
    return {children + index, before};
}

void RawMarkup::ChildRange::Iterator::repositionInChunks() {
    // At the end both pointers become null. Iterators compare by index alone, so the end needs no
    // position. Otherwise operator++ walks the leaf up to leafEnd_ before searching the tree
    // again.
    if (!parent_ || index_ >= parent_->childCount()) {
        current_ = leafEnd_ = nullptr;
        return;
    }
    const auto [leaf, first] = parent_->chunkRoot()->leafAt(index_);
    current_ = leaf.data() + (index_ - first);
    leafEnd_ = leaf.data() + leaf.size();
}

bool RawMarkup::hasSameStructure(const RawMarkup& other) const {
    // Compares pairs from an explicit stack. Identical pointers, such as shared subtrees, are
    // skipped without their contents being compared.
    std::vector<std::pair<const RawMarkup*, const RawMarkup*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a == b) {
            continue;
        }
        // Checking child counts first lets both iterators advance together for exactly childCount
        // steps.
        if (a->childCount() != b->childCount() || !(a->copyData() == b->copyData())) {
            return false;
        }
        auto left = a->children().begin();
        auto right = b->children().begin();
        for (int64_t i = 0; i < a->childCount(); ++i, ++left, ++right) {
            pending.emplace_back(left->get(), right->get());
        }
    }
    return true;
}

RawMarkupRef RawMarkup::substitutingChild(RawMarkupRef newChild, int64_t index, bool preserveRange) const {
    precondition(index >= 0 && index < childCount(), "Raw child index out of range");
    // The range is taken before the new child is moved away.
    std::optional<SourceRange> range = preserveRange ? parsedRange() : newChild->parsedRange();
    // A small node is rebuilt from a copy of all its references. A chunked node copies only the
    // chunks on the path to the child and shares the rest.
    if (!hasChunkedChildren()) {
        std::vector<RawMarkupRef> children(inlineChildren(), inlineChildren() + childCount());
        children[static_cast<std::size_t>(index)] = std::move(newChild);
        return create(copyData(), std::move(range), std::move(children));
    }
    // The new root comes back from replacing with its header count of 1, which the new node then
    // holds.
    ChildChunk* root = chunkRoot()->replacing(index, std::move(newChild));
    // The child slot is not filled by allocateOnHeap; the new root is written into it right after.
    RawMarkup* node = allocateOnHeap(copyData(), std::move(range), static_cast<std::size_t>(childCount()), true);
    *reinterpret_cast<ChildChunk**>(reinterpret_cast<char*>(node) + childrenOffset(node->kind())) = root;
    // The total is 1 for the node plus every child's subtree.
    node->subtreeCount_ = addCounts(1, root->subtreeTotal());
    return RawMarkupRef::adopting(node);
}

// MARK: - Chunks

std::size_t ChildChunk::bytesFor(int height, int count) {
    // The size is the header, then count pointer-sized entries (child references or chunk
    // pointers) and count subtree ends; an inner chunk adds count child ends. With 8-byte
    // pointers, a leaf of 32 takes sizeof(ChildChunk) + 512 bytes.
    return sizeof(ChildChunk) + static_cast<std::size_t>(count) * (sizeof(void*) + sizeof(int64_t)) +
           (height > 0 ? static_cast<std::size_t>(count) * sizeof(int64_t) : 0);
}

ChildChunk* ChildChunk::allocate(int height, int count, RawMarkupArena* arena) {
    const std::size_t bytes = bytesFor(height, count);
    // An arena chunk's header word holds the arena's count in place of its own count, as every
    // arena object's does. A heap chunk keeps the default count of 1.
    auto* chunk = new (arena ? arena->allocate(bytes) : ::operator new(bytes)) ChildChunk();
    chunk->header_.flags = Header::isChunk | (arena ? Header::inArena : 0);
    if (arena) {
        chunk->header_.word.store(reinterpret_cast<intptr_t>(static_cast<detail::ArenaReferenceCount*>(arena)),
                                  std::memory_order_relaxed);
    }
    chunk->header_.tag = static_cast<uint8_t>(height);
    chunk->header_.count = static_cast<uint32_t>(count);
    return chunk;
}

template <class Child, class Place>
ChildChunk* ChildChunk::buildLeaf(std::span<Child> children, RawMarkupArena* arena, Place& place) {
    const int count = static_cast<int>(children.size());
    ChildChunk* leaf = allocate(0, count, arena);
    auto* slots = const_cast<RawMarkupRef*>(leaf->items());
    int64_t subtree = 0;
    for (int i = 0; i < count; ++i) {
        place(slots + i, children[static_cast<std::size_t>(i)]);
        subtree = addCounts(subtree, slots[i]->subtreeCount());
        // Running subtree totals: children with subtree counts 1, 3 and 2 give ends 1, 4 and 6.
        leaf->subtreeEnds()[i] = subtree;
    }
    return leaf;
}

template <class Child, class Place>
ChildChunk* ChildChunk::buildLevels(std::span<Child> children, RawMarkupArena* arena, Place&& place) {
    std::vector<ChildChunk*> level;
    // Rounds up, so 33 children need 2 leaves.
    level.reserve((children.size() + kWidth - 1) / kWidth);
    for (std::size_t start = 0; start < children.size(); start += kWidth) {
        level.push_back(
            buildLeaf(children.subspan(start, std::min<std::size_t>(kWidth, children.size() - start)), arena, place));
    }
    return buildAbove(std::move(level), arena);
}

ChildChunk* ChildChunk::buildAbove(std::vector<ChildChunk*> level, RawMarkupArena* arena) {
    // Each pass groups a level into parents of up to kWidth until one chunk remains. A single leaf
    // is returned as the root with no inner chunk.
    for (int height = level.front()->height() + 1; level.size() > 1; ++height) {
        std::vector<ChildChunk*> above;
        above.reserve((level.size() + kWidth - 1) / kWidth);
        for (std::size_t start = 0; start < level.size(); start += kWidth) {
            const int count = static_cast<int>(std::min<std::size_t>(kWidth, level.size() - start));
            ChildChunk* inner = allocate(height, count, arena);
            auto* slots = const_cast<ChildChunk**>(inner->chunks());
            int64_t subtree = 0;
            int64_t total = 0;
            for (int i = 0; i < count; ++i) {
                ChildChunk* below = level[start + static_cast<std::size_t>(i)];
                slots[i] = below;
                subtree = addCounts(subtree, below->subtreeTotal());
                total += below->childTotal();
                inner->subtreeEnds()[i] = subtree;
                // childEnds holds running child totals; entryHolding and locate search them.
                inner->childEnds()[i] = total;
            }
            above.push_back(inner);
        }
        level = std::move(above);
    }
    return level.front();
}

ChildChunk* ChildChunk::buildLeaf(std::span<RawMarkup* const> children, RawMarkupArena* arena) {
    // Arena nodes are adopted without counting: the reference takes the pointer as it is.
    const auto adopt = [](RawMarkupRef* slot, RawMarkup* child) {
        new (slot) RawMarkupRef(RawMarkupRef::adopting(child));
    };
    return buildLeaf(children, arena, adopt);
}

ChildChunk* ChildChunk::build(std::span<RawMarkup* const> children, RawMarkupArena* arena) {
    return buildLevels(children, arena, [](RawMarkupRef* slot, RawMarkup* child) {
        new (slot) RawMarkupRef(RawMarkupRef::adopting(child));
    });
}

ChildChunk* ChildChunk::build(std::span<const RawMarkupRef> children) {
    return buildLevels(children, nullptr,
                       [](RawMarkupRef* slot, const RawMarkupRef& child) { new (slot) RawMarkupRef(child); });
}

ChildChunk* ChildChunk::buildMoving(std::span<RawMarkupRef> children) {
    return buildLevels(children, nullptr,
                       [](RawMarkupRef* slot, RawMarkupRef& child) { new (slot) RawMarkupRef(std::move(child)); });
}

namespace {

/// The entry of an inner chunk that holds the child at `index`, by its running child totals.
int entryHolding(const int64_t* childEnds, int count, int64_t index) {
    // upper_bound finds the first entry whose running total is greater than index. For ends 32, 64
    // and 70, index 32 gives entry 1, where it is that chunk's child 0.
    return static_cast<int>(std::upper_bound(childEnds, childEnds + count, index) - childEnds);
}

}  // namespace

// At each level, the children and subtree counts of the entries before the chosen one are
// subtracted and added. At the leaf, index is local, and subtreeEnds[index-1] adds the earlier
// siblings there.
std::pair<const RawMarkupRef*, int64_t> ChildChunk::locate(int64_t index) const {
    const ChildChunk* chunk = this;
    int64_t before = 0;
    while (chunk->height() > 0) {
        const int entry = entryHolding(chunk->childEnds(), chunk->count(), index);
        if (entry > 0) {
            index -= chunk->childEnds()[entry - 1];
            before += chunk->subtreeEnds()[entry - 1];
        }
        chunk = chunk->chunks()[entry];
    }
    if (index > 0) {
        before += chunk->subtreeEnds()[index - 1];
    }
    return {chunk->items() + index, before};
}

std::pair<std::span<const RawMarkupRef>, int64_t> ChildChunk::leafAt(int64_t index) const {
    const ChildChunk* chunk = this;
    int64_t first = 0;
    while (chunk->height() > 0) {
        // first accumulates the index of the chosen leaf's first child, so the search uses the
        // index relative to the current chunk.
        const int entry = entryHolding(chunk->childEnds(), chunk->count(), index - first);
        if (entry > 0) {
            first += chunk->childEnds()[entry - 1];
        }
        chunk = chunk->chunks()[entry];
    }
    return {std::span<const RawMarkupRef>(chunk->items(), static_cast<std::size_t>(chunk->count())), first};
}

// Path copying makes one new heap chunk per level on the path to index, even when the source
// chunks are in an arena. Sibling chunks are shared and retained once for the copy. Child counts
// are unchanged, so childEnds are copied as they are.
ChildChunk* ChildChunk::replacing(int64_t index, RawMarkupRef child) const {
    ChildChunk* copy = allocate(height(), count(), nullptr);
    int64_t subtree = 0;
    if (height() == 0) {
        auto* slots = const_cast<RawMarkupRef*>(copy->items());
        for (int i = 0; i < count(); ++i) {
            if (i == index) {
                new (slots + i) RawMarkupRef(std::move(child));
            } else {
                // Unchanged siblings are copied as references and each gains a count; only the
                // replaced slot takes over the new child.
                new (slots + i) RawMarkupRef(items()[i]);
            }
            subtree = addCounts(subtree, slots[i]->subtreeCount());
            copy->subtreeEnds()[i] = subtree;
        }
        return copy;
    }
    const int entry = entryHolding(childEnds(), count(), index);
    const int64_t offset = entry > 0 ? childEnds()[entry - 1] : 0;
    auto* slots = const_cast<ChildChunk**>(copy->chunks());
    for (int i = 0; i < count(); ++i) {
        if (i == entry) {
            slots[i] = chunks()[i]->replacing(index - offset, std::move(child));
        } else {
            slots[i] = chunks()[i];
            slots[i]->retain();
        }
        subtree = addCounts(subtree, slots[i]->subtreeTotal());
        copy->subtreeEnds()[i] = subtree;
        copy->childEnds()[i] = childEnds()[i];
    }
    return copy;
}

}  // namespace markdown
