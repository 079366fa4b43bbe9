// The Doxygen command "note": a block container without payload.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"

namespace markdown {

class MARKDOWN_TEXT_OWNER DoxygenNote final : public PlainDoxygenCommand<DoxygenNote, MarkupKind::doxygenNote> {
public:
    using PlainDoxygenCommand::PlainDoxygenCommand;
};

}  // namespace markdown
