#include "Markdown/Visitor/MarkupRewriter.h"

namespace markdown {

namespace {

/// Replaces every soft break by a text holding one space.
class SoftBreakDeleter final : public MarkupRewriter<SoftBreakDeleter> {
public:
    Result visitSoftBreak(const SoftBreak&) override { return Text(" "); }
};

}  // namespace

std::optional<Markup> Markup::withoutSoftBreaks() const {
    SoftBreakDeleter deleter;
    std::optional<Markup> result = deleter.visit(*this);
    if (!result || result->kind() != kind()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace markdown
