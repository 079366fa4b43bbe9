/*
 * Decides whether a link is an autolink by comparing its destination with its sole text child.
 */
#include "Markdown/InlineNodes/Link.h"

#include "Markdown/InlineNodes/Text.h"

namespace markdown {

bool Link::isAutolink() const {
    const std::optional<std::string_view> target = destination();
    if (!target || childCount() != 1) {
        return false;
    }
    // A sole child of another kind, such as emphasis, also makes this false.
    const OptionalNode<Text> text = child(0)->as<Text>();
    return text && unicode::canonicallyEquivalent(text->string(), *target);
}

}  // namespace markdown
