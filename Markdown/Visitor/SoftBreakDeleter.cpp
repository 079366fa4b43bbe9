#include "Markdown/Visitor/MarkupRewriter.h"

namespace markdown {

namespace {

/// Replaces every soft break by a text holding one space.
class SoftBreakDeleter final : public MarkupRewriter<SoftBreakDeleter> {
public:
    Result visitSoftBreak(const SoftBreak&) override { return Text(" "); }
};

}  // namespace

OptionalNode<Markup> Markup::withoutSoftBreaks() const {
    SoftBreakDeleter deleter;
    OptionalNode<Markup> result = deleter.visit(*this);
    if (!result || result->kind() != kind()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace markdown
