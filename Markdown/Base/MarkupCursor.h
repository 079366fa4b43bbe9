// The one walk over a tree's stored nodes: each node is entered, then its children are walked, then
// it is exited. The path is kept on an explicit stack, so trees of any depth are walked without
// recursion; every printer and walker of the library goes through it.
#pragma once

#include "Markdown/Base/Markup.h"
#include "Markdown/Infrastructure/BlockPool.h"
#include "Markdown/Infrastructure/FatalError.h"

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace markdown {

enum class CursorEvent : uint8_t { enter, exit };

/// A walk over the raw nodes below a root, reported one event at a time:
///
///     MarkupCursor<> cursor(root);
///     while (cursor.next()) { if (cursor.event() == CursorEvent::enter) ... }
///
/// Nodes are read in place: `node()` is the reference stored in the tree, which must outlive the
/// cursor. Each node on the path carries a `Note` of the caller's choice, for what its exit needs to
/// know. Started from a node value, the cursor also makes the value of the node it stands on.
template <class Note = std::monostate>
class MarkupCursor {
public:
    /// A walk of the tree below `root`, a reference that outlives the cursor.
    explicit MarkupCursor(const RawMarkupRef& root) {
        path_.reserve(initialDepth);
        path_.emplace_back(root, 0);
    }
    /// A walk of the tree below a node value, which can give the value of each node it reaches.
    explicit MarkupCursor(const Markup& root) {
        path_.reserve(initialDepth);
        path_.emplace_back(root.raw().markup, root.data().id().childId);
        path_.back().value = root;
    }
    /// The same, the values it makes taking their memory from `pool`, which must outlive them, and
    /// its path from `pathMemory`, which must outlive the cursor.
    MarkupCursor(const Markup& root, BlockPool& pool, std::pmr::memory_resource& pathMemory) : path_(&pathMemory) {
        pool_ = &pool;
        path_.reserve(initialDepth);
        path_.emplace_back(root.raw().markup, root.data().id().childId);
        path_.back().value = root;
    }

    /// Moves to the next event; false once the root has been exited.
    bool next() {
        if (path_.empty()) {
            return false;
        }
        if (!started_) {
            started_ = true;
            event_ = CursorEvent::enter;
            return true;
        }
        if (event_ == CursorEvent::enter && !skipping_) {
            return enterNextChildOrExit();
        }
        if (repeating_) {
            repeating_ = false;
            Frame& frame = path_.back();
            frame.substitutes = nullptr;
            frame.childCount = frame.node->get()->childCount();
            frame.nextIndex = 0;
            frame.nextChildId = frame.childId + 1;
            event_ = CursorEvent::enter;
            return true;
        }
        skipping_ = false;
        path_.pop_back();
        if (path_.empty()) {
            return false;
        }
        return enterNextChildOrExit();
    }

    CursorEvent event() const { return event_; }
    bool entering() const { return event_ == CursorEvent::enter; }
    /// The node of the current event, as its tree stores it.
    const RawMarkupRef& node() const { return *path_.back().node; }
    const RawMarkup& raw() const { return **path_.back().node; }
    /// The number of nodes above the current one on the walk (0 for the root).
    std::size_t depth() const { return path_.size() - 1; }
    /// The current node's position among its parent's children (0 for the root).
    int64_t indexInParent() const { return path_.size() > 1 ? path_[path_.size() - 2].nextIndex - 1 : 0; }
    /// The raw parent of the current node on the walk, null for the root.
    const RawMarkup* parent() const { return path_.size() > 1 ? path_[path_.size() - 2].node->get() : nullptr; }
    /// The note of the current node, kept from its enter to its exit.
    Note& note() { return path_.back().note; }
    /// The note of the node at `depth` on the current path (0 for the root).
    Note& noteAt(std::size_t depth) { return path_[depth].note; }
    /// The node at `depth` on the current path, as its tree stores it.
    const RawMarkup& rawAt(std::size_t depth) const { return **path_[depth].node; }

    /// After an enter: the walk goes on past the node, without its children and without its exit.
    void skipChildren() { skipping_ = true; }
    /// After an enter: the node's children are walked as `children` instead of its own (references
    /// that outlive the walk, in a list that does too). Their nodes have no values.
    void substituteChildren(std::span<const RawMarkupRef* const> children) {
        Frame& frame = path_.back();
        frame.substitutes = children.data();
        frame.childCount = static_cast<int64_t>(children.size());
    }
    /// After an exit: the node is entered again, its note kept.
    void repeat() { repeating_ = true; }
    /// Goes back to the node at `depth` on the current path and stands at its end, as after its exit
    /// (which is not reported): the nodes below it are dropped without their exits. The walk goes on
    /// after the node, or, after repeat(), with the node again.
    void returnTo(std::size_t depth) {
        precondition(depth < path_.size(), "A cursor can only return to a node on its path");
        path_.erase(path_.begin() + static_cast<std::ptrdiff_t>(depth) + 1, path_.end());
        event_ = CursorEvent::exit;
        skipping_ = false;
        repeating_ = false;
    }

    /// The value of the current node, made on first use; the cursor must have been started from
    /// a node value, and the node must be one of its tree.
    const Markup& value() { return valueAt(depth()); }
    /// The value of the node at `depth` on the current path (0 for the root), as value() does.
    const Markup& valueAt(std::size_t depth) {
        precondition(depth < path_.size(), "A cursor can only give the values of the nodes on its path");
        std::size_t known = depth;
        while (!path_[known].value) {
            precondition(known > 0 && !path_[known - 1].substitutes, "A cursor node without a value");
            --known;
        }
        for (std::size_t at = known + 1; at <= depth; ++at) {
            const Frame& parent = path_[at - 1];
            const MarkupDataRef& parentData = parent.value->dataRef();
            const MarkupMetadata metadata{{parentData->id().rootId, path_[at].childId}, parent.nextIndex - 1};
            const RawMarkupRef& raw = *path_[at].node;
            path_[at].value = makeMarkup(pool_ ? std::allocate_shared<const MarkupData>(
                                                     BlockPoolAllocator<MarkupData>(*pool_), raw, metadata, parentData)
                                               : std::make_shared<const MarkupData>(raw, metadata, parentData));
        }
        return *path_[depth].value;
    }

private:
    /// The depth the path has room for from the start, which most trees stay within.
    static constexpr std::size_t initialDepth = 8;

    struct Frame {
        Frame(const RawMarkupRef& raw, int64_t id)
            : node(&raw), childCount(raw->childCount()), childId(id), nextChildId(id + 1) {}

        const RawMarkupRef* node;
        /// The next of the node's own children, placed when the first is entered: most nodes a walk
        /// reaches are leaves, or are passed without their children.
        RawMarkup::ChildRange::Iterator nextChild;
        /// Children walked in place of the node's own, when set.
        const RawMarkupRef* const* substitutes = nullptr;
        int64_t childCount;
        int64_t nextIndex = 0;
        /// The node's position in its tree, and that of its next child.
        int64_t childId;
        int64_t nextChildId;
        std::optional<Markup> value;
        Note note{};
    };

    bool enterNextChildOrExit() {
        Frame& frame = path_.back();
        if (frame.nextIndex >= frame.childCount) {
            event_ = CursorEvent::exit;
            return true;
        }
        const RawMarkupRef* child;
        if (frame.substitutes) {
            child = frame.substitutes[frame.nextIndex];
        } else {
            if (frame.nextIndex == 0) {
                frame.nextChild = frame.node->get()->children().begin();
            }
            child = &*frame.nextChild;
            ++frame.nextChild;
            // Nodes made by edits lie wherever they were allocated: the next sibling is fetched
            // ahead of its turn.
            if (frame.nextIndex + 1 < frame.childCount) {
                __builtin_prefetch(frame.nextChild->get());
            }
        }
        ++frame.nextIndex;
        const int64_t childId = frame.nextChildId;
        frame.nextChildId += (*child)->subtreeCount();
        path_.emplace_back(*child, childId);
        event_ = CursorEvent::enter;
        return true;
    }

    /// The path takes its memory from the heap unless the cursor's maker gives it some.
    std::pmr::vector<Frame> path_{std::pmr::new_delete_resource()};
    BlockPool* pool_ = nullptr;
    CursorEvent event_ = CursorEvent::enter;
    bool started_ = false;
    bool skipping_ = false;
    bool repeating_ = false;
};

}  // namespace markdown
