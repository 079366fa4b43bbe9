// The place of a node in one particular tree: its raw node, its identity and its parent.
#pragma once

#include "Markdown/Base/RawMarkup.h"
#include "Markdown/Infrastructure/LifetimeBound.h"

#include <cstdint>
#include <memory>
#include <span>

namespace markdown {

/// A node's identity: the tree it belongs to and its pre-order position in that tree (0 for the
/// root). Two node values are the same node exactly when their identifiers are equal.
struct MarkupIdentifier {
    uint64_t rootId = 0;
    int64_t childId = 0;

    /// The identifier of a new tree's root: a newly drawn tree id, position 0.
    static MarkupIdentifier newRoot();

    friend bool operator==(const MarkupIdentifier&, const MarkupIdentifier&) = default;
};

struct MarkupMetadata {
    MarkupIdentifier id;
    /// Position among the parent's children; 0 for a root.
    int64_t indexInParent = 0;

    friend bool operator==(const MarkupMetadata&, const MarkupMetadata&) = default;
};

/// A raw node together with the node's place.
struct AbsoluteRawMarkup {
    RawMarkupRef markup;
    MarkupMetadata metadata;
};

class MarkupData;
/// Node values share their immutable MarkupData; the pointer is never null.
using MarkupDataRef = std::shared_ptr<const MarkupData>;

/// The single field of every node value. Holding the parent keeps the whole chain of ancestors,
/// and through the root's raw node the whole tree, alive.
class MarkupData {
public:
    MarkupData(AbsoluteRawMarkup raw, MarkupDataRef parent) : raw_(std::move(raw)), parent_(std::move(parent)) {}
    /// The data of `child`, a child of the parent's raw node, which it borrows instead of counting a
    /// reference of its own: the parent it holds keeps that raw node, and so the child, alive.
    MarkupData(const RawMarkupRef& child, MarkupMetadata metadata, MarkupDataRef parent)
        : raw_{RawMarkupRef::borrowing(child), metadata}, parent_(std::move(parent)), borrowsRaw_(true) {}
    ~MarkupData();
    MarkupData(const MarkupData&) = delete;
    MarkupData& operator=(const MarkupData&) = delete;

    /// A root over `raw` with a newly drawn tree id.
    static MarkupDataRef makeRoot(RawMarkupRef raw);

    const AbsoluteRawMarkup& raw() const MARKDOWN_LIFETIMEBOUND { return raw_; }
    const RawMarkup& rawMarkup() const MARKDOWN_LIFETIMEBOUND { return *raw_.markup; }
    const MarkupIdentifier& id() const MARKDOWN_LIFETIMEBOUND { return raw_.metadata.id; }
    int64_t indexInParent() const { return raw_.metadata.indexInParent; }
    /// Null exactly for a root.
    const MarkupDataRef& parent() const MARKDOWN_LIFETIMEBOUND { return parent_; }

    /// The data of the node that takes this node's place when its raw node becomes `newRaw`: only
    /// the path to the root is rebuilt, under a newly drawn tree id. The parent keeps its own range
    /// when `preserveRange` is true and takes `newRaw`'s otherwise; every ancestor above it takes its
    /// rebuilt child's range. A root becomes a new root over `newRaw` as it is.
    MarkupDataRef replacingSelf(RawMarkupRef newRaw, bool preserveRange) const;

    /// Replaces the descendant reached by `path` (child indexes from this node) by `newRaw`,
    /// rebuilding every node on the way with `preserveRange`, and returns the data of the node in
    /// this node's place in the new tree. Null, with nothing built, for an empty path or an
    /// intermediate index outside its node's children; an invalid last index stops the program.
    MarkupDataRef substitutingChild(RawMarkupRef newRaw, std::span<const int64_t> path, bool preserveRange) const;

    /// The child of this node at `index` (0 <= index < childCount), with its identity in this tree.
    static MarkupDataRef childOf(const MarkupDataRef& parent, int64_t index);

private:
    AbsoluteRawMarkup raw_;
    MarkupDataRef parent_;
    /// The raw node is borrowed from the parent's (RawMarkupRef::borrowing()).
    bool borrowsRaw_ = false;
};

}  // namespace markdown
