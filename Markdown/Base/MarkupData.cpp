#include "Markdown/Base/MarkupData.h"

#include "CAtomic/CAtomic.h"
#include "Markdown/Infrastructure/FatalError.h"

#include <vector>

namespace markdown {

MarkupIdentifier MarkupIdentifier::newRoot() { return MarkupIdentifier{cmarkup_increment_and_get_unique_id(), 0}; }

MarkupData::~MarkupData() {
    if (borrowsRaw_) {
        raw_.markup.endBorrow();
    }
    // Release a long chain of ancestors one link at a time instead of recursively: while this is the
    // last owner of the parent, take the grandparent out before the parent goes away.
    MarkupDataRef ancestor = std::move(parent_);
    while (ancestor && ancestor.use_count() == 1) {
        MarkupDataRef next = std::move(const_cast<MarkupData&>(*ancestor).parent_);
        ancestor = std::move(next);
    }
}

MarkupDataRef MarkupData::makeRoot(RawMarkupRef raw) {
    return std::make_shared<const MarkupData>(AbsoluteRawMarkup{std::move(raw), {MarkupIdentifier::newRoot(), 0}},
                                              nullptr);
}

MarkupDataRef MarkupData::substitutingChild(RawMarkupRef newRaw, std::span<const int64_t> path,
                                            bool preserveRange) const {
    if (path.empty()) {
        return nullptr;
    }
    std::vector<const RawMarkup*> passed{&rawMarkup()};
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const RawMarkup& current = *passed.back();
        if (path[i] < 0 || path[i] >= current.childCount()) {
            return nullptr;
        }
        passed.push_back(current.child(path[i]).get());
    }
    RawMarkupRef rebuilt = std::move(newRaw);
    for (std::size_t i = path.size(); i-- > 0;) {
        rebuilt = passed[i]->substitutingChild(std::move(rebuilt), path[i], preserveRange);
    }
    return replacingSelf(std::move(rebuilt), preserveRange);
}

MarkupDataRef MarkupData::childOf(const MarkupDataRef& parent, int64_t index) {
    const RawMarkup& raw = parent->rawMarkup();
    precondition(index >= 0 && index < raw.childCount(), "Child index out of range");
    const auto [child, before] = raw.childAndOffset(index);
    return std::make_shared<const MarkupData>(
        *child, MarkupMetadata{{parent->id().rootId, parent->id().childId + 1 + before}, index}, parent);
}

MarkupDataRef MarkupData::replacingSelf(RawMarkupRef newRaw, bool preserveRange) const {
    // Rebuild the raw path bottom-up, then walk down the new tree to this node's place; both loops
    // run without recursion so that an edit deep in a deep tree cannot exhaust the stack.
    std::vector<int64_t> indexes;  // indexes[k]: index in its parent of the k-th node going up
    RawMarkupRef rebuilt = std::move(newRaw);
    bool keepParentRange = preserveRange;
    for (const MarkupData* node = this; node->parent_; node = node->parent_.get()) {
        indexes.push_back(node->indexInParent());
        rebuilt =
            node->parent_->rawMarkup().substitutingChild(std::move(rebuilt), node->indexInParent(), keepParentRange);
        keepParentRange = false;
    }
    MarkupDataRef current = makeRoot(std::move(rebuilt));
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
        current = childOf(current, *index);
    }
    return current;
}

}  // namespace markdown
