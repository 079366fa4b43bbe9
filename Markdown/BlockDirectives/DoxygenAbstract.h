// The Doxygen command "abstract" or "brief": a block container without payload.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER DoxygenAbstract final : public PlainDoxygenCommand<DoxygenAbstract, MarkupKind::doxygenAbstract> {
public:
    using PlainDoxygenCommand::PlainDoxygenCommand;
};

}  // namespace markdown
