#include "Markdown/Base/MarkupData.h"

#include "CAtomic/CAtomic.h"

namespace markdown {

MarkupIdentifier MarkupIdentifier::newRoot() { return MarkupIdentifier{cmarkup_increment_and_get_unique_id(), 0}; }

MarkupData::~MarkupData() {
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

}  // namespace markdown
