// Splitting the tag off a block quote's first line: "> Warning: text".
#include "Markdown/BlockNodes/BlockQuote.h"
#include "Markdown/BlockNodes/Paragraph.h"
#include "Markdown/Infrastructure/Unicode.h"
#include "Markdown/InlineNodes/Text.h"

namespace markdown {

namespace {

/// The range of the text that is left after `shift` bytes are cut from the front of a text whose
/// range is `range`. A shifted start past the end gives no range: a text whose bytes differ from
/// its source, as smart quotes do ('"' is one byte, '“' three), can be longer than its range.
std::optional<SourceRange> shiftedRange(const std::optional<SourceRange>& range, int64_t shift) {
    if (!range) {
        return std::nullopt;
    }
    SourceLocation start = range->start();
    start.column += shift;
    if (range->end() < start) {
        return std::nullopt;
    }
    return SourceRange(std::move(start), range->end());
}

}  // namespace

std::optional<BlockQuote::AsideTag> BlockQuote::parseAsideTag(AsideTagRequirement tagRequirement) const {
    using Element = TypedChildIndexPath::Element;
    const OptionalNode<Markup> first = child(TypedChildIndexPath{Element::of<Paragraph>(0), Element::of<Text>(0)});
    if (!first) {
        return std::nullopt;
    }
    const Text text(first->dataRef());
    const std::string_view string = text.string();
    // The first colon that is a character of its own: one that a combining mark follows is not.
    std::size_t colon = std::string::npos;
    for (std::size_t offset = 0; offset < string.size();) {
        const std::size_t end = unicode::graphemeClusterEnd(string, offset);
        if (end == offset + 1 && string[offset] == ':') {
            colon = offset;
            break;
        }
        offset = end;
    }
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::string tag(string.substr(0, colon));
    if (tagRequirement == AsideTagRequirement::requireSingleWordTag && tag.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    std::size_t restStart = colon + 1;
    while (restStart < string.size() && (string[restStart] == ' ' || string[restStart] == '\t')) {
        ++restStart;
    }
    const auto shift = static_cast<int64_t>(restStart);
    RawMarkupRef newText =
        RawMarkup::create(RawMarkupData::Text{string.substr(restStart)}, shiftedRange(text.range(), shift));
    const int64_t path[] = {0, 0};
    MarkupDataRef rebuilt = data().substitutingChild(std::move(newText), path, true);
    if (!rebuilt) {
        return std::nullopt;
    }
    OptionalNode<BlockQuote> quote = makeMarkup(std::move(rebuilt)).as<BlockQuote>();
    if (!quote) {
        return std::nullopt;
    }
    return AsideTag{std::move(tag), std::move(*quote)};
}

}  // namespace markdown
