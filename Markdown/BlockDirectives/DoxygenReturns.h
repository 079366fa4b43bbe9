// The Doxygen command "return", "returns" or "result": a block container without payload.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER DoxygenReturns final : public PlainDoxygenCommand<DoxygenReturns, MarkupKind::doxygenReturns> {
public:
    using PlainDoxygenCommand::PlainDoxygenCommand;
};

}  // namespace markdown
