// The Doxygen command "return", "returns" or "result": a block container without payload.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"

namespace markdown {

class DoxygenReturns final : public PlainDoxygenCommand<DoxygenReturns, MarkupKind::doxygenReturns> {
public:
    using PlainDoxygenCommand::PlainDoxygenCommand;
};

}  // namespace markdown
