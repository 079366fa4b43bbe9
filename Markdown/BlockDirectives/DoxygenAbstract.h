// The Doxygen command "abstract" or "brief": a block container without payload.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"

namespace markdown {

class DoxygenAbstract final : public PlainDoxygenCommand<DoxygenAbstract, MarkupKind::doxygenAbstract> {
public:
    using PlainDoxygenCommand::PlainDoxygenCommand;
};

}  // namespace markdown
