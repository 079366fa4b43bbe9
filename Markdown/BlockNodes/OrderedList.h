// A numbered list of list items.
#pragma once

#include "Markdown/BlockNodes/ListItemContainer.h"

#include <cstdint>

namespace markdown {

class MARKDOWN_TEXT_OWNER OrderedList final : public ListItemContainer<OrderedList, MarkupKind::orderedList> {
public:
    using ListItemContainer::ListItemContainer;

    /// The number of the first item; any value, 0 included.
    uint64_t startIndex() const { return payload<RawMarkupData::OrderedList>().startIndex; }
    /// Setting the present start index does nothing at all: the node keeps its tree, identity and
    /// range. Otherwise rebuilds with the same items.
    void setStartIndex(uint64_t startIndex) {
        if (startIndex == this->startIndex()) {
            return;
        }
        replacePayload(RawMarkupData::OrderedList{startIndex}, true);
    }
};

}  // namespace markdown
