// The Doxygen command "discussion": a block container without payload.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"

namespace markdown {

class DoxygenDiscussion final : public PlainDoxygenCommand<DoxygenDiscussion, MarkupKind::doxygenDiscussion> {
public:
    using PlainDoxygenCommand::PlainDoxygenCommand;
};

}  // namespace markdown
