// The Doxygen command "discussion": a block container without payload.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER DoxygenDiscussion final : public PlainDoxygenCommand<DoxygenDiscussion, MarkupKind::doxygenDiscussion> {
public:
    using PlainDoxygenCommand::PlainDoxygenCommand;
};

}  // namespace markdown
