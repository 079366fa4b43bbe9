// A bulleted list of list items.
#pragma once

#include "Markdown/BlockNodes/ListItemContainer.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER UnorderedList final : public ListItemContainer<UnorderedList, MarkupKind::unorderedList> {
public:
    using ListItemContainer::ListItemContainer;
};

}  // namespace markdown
