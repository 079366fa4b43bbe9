// What the formatter prints for blocks: paragraphs, headings, code and HTML blocks, thematic breaks,
// block quotes, lists and their items, each apart from the block before it; and the markers and
// indentation of list items.
#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Formatter/Internal/FormattedNodeKinds.h"
#include "Markdown/Formatter/Internal/MarkdownEscaping.h"
#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"

#include <algorithm>
#include <limits>

namespace markdown {

using formatting::isList;
using formatting::siblingKind;

namespace {

/// The lines of a block's text split at every newline character (a line feed, a carriage return,
/// both together, a vertical tab, a form feed, U+0085, U+2028 or U+2029), or with `parserLineEnds`
/// only where the parser ends a line (a line feed, a carriage return or both together); without
/// the empty ones at the start and at the end.
std::vector<std::string_view> trimmedLineSegments(std::string_view text, bool parserLineEnds = false) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (byte == '\n') {
            length = 1;
        } else if (byte == '\r') {
            length = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (parserLineEnds) {
        } else if (byte == '\v' || byte == '\f') {
            length = 1;
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            length = 2;
        } else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
            // U+2028 and U+2029.
            length = 3;
        }
        if (length == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
    lines.push_back(text.substr(start));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    return lines;
}

/// Whether an HTML block runs on past its container: one of the kinds that end only at their
/// closing mark, which none of its lines holds. Its blank lines at the end are its own.
bool isOpenHTMLBlock(const std::vector<std::string_view>& lines) {
    if (lines.empty()) return false;
    const int kind = formatting::htmlBlockKind(lines.front());
    if (kind < 1 || kind > 5) return false;
    for (std::string_view line : lines) {
        if (formatting::endsHTMLBlock(kind, line)) return false;
    }
    return true;
}

/// The number of line ends after the last line of an HTML block's text that is not empty.
std::size_t trailingLineEnds(std::string_view html) {
    const std::size_t end = html.find_last_not_of("\r\n");
    std::size_t lineEnds = 0;
    for (std::size_t i = end == std::string_view::npos ? 0 : end + 1; i < html.size(); ++i) {
        lineEnds += html[i] == '\n' || (html[i] == '\r' && (i + 1 == html.size() || html[i + 1] != '\n'));
    }
    return lineEnds;
}

/// Whether an inline's raw part (inline HTML, attributes, a title) holds a line break.
bool spansLines(const RawMarkup& node) {
    const auto breaksLine = [](std::string_view text) { return text.find_first_of("\n\r") != std::string_view::npos; };
    const auto titleBreaksLine = [&](const std::optional<std::string_view>& title) {
        return title && breaksLine(*title);
    };
    switch (node.kind()) {
        case MarkupKind::inlineHTML: return breaksLine(node.data().as<RawMarkupData::InlineHTML>()->rawHTML);
        case MarkupKind::inlineAttributes:
            return breaksLine(node.data().as<RawMarkupData::InlineAttributes>()->attributes);
        case MarkupKind::link: return titleBreaksLine(node.data().as<RawMarkupData::Link>()->title.view());
        case MarkupKind::image: return titleBreaksLine(node.data().as<RawMarkupData::Image>()->title.view());
        default: return false;
    }
}

/// Whether an item's content begins on the line after its marker: an HTML block whose first line
/// begins with white space, which on the marker's line would widen the marker instead.
bool startsBelowMarker(const RawMarkup& item) {
    if (item.childCount() == 0) return false;
    const RawMarkup& first = *item.child(0);
    if (first.kind() != MarkupKind::htmlBlock) return false;
    const std::string_view html = first.data().as<RawMarkupData::HTMLBlock>()->rawHTML;
    return !html.empty() && (html.front() == ' ' || html.front() == '\t');
}

/// The columns that the spaces and tabs beginning `line` take where it follows `prefix`: a tab
/// reaches the next multiple of four.
int64_t leadingWhiteSpaceColumns(std::string_view prefix, std::string_view line) {
    const auto advance = [](int64_t column, char c) { return c == '\t' ? column + 4 - column % 4 : column + 1; };
    int64_t start = 0;
    for (char c : prefix) start = advance(start, c);
    int64_t column = start;
    for (std::size_t i = 0; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i) {
        column = advance(column, line[i]);
    }
    return column - start;
}

int64_t clampedHeadingLevel(int64_t level) { return std::clamp<int64_t>(level, 1, 6); }

}  // namespace

// MARK: - Lists

/// The spaces to add after the marker of an item whose content would stand at `indent` columns, so
/// that an HTML block after its list does not fall into it: the block's first line keeps the
/// spaces and tabs it was written with, and where they reach the item's content the line continues
/// the item. Only the list's last item meets the block, and the widening is for an item whose first
/// block begins on the marker's line and is no indented code, whose place the widening would move.
int64_t MarkupFormatter::spacesBeforeLaterHTMLBlock(const Markup& listItem, int64_t indent) const {
    const MarkupData& item = listItem.data();
    const MarkupDataRef& list = item.parent();
    if (!list || item.indexInParent() + 1 != list->rawMarkup().childCount()) {
        return 0;
    }
    const MarkupDataRef& container = list->parent();
    const int64_t next = list->indexInParent() + 1;
    if (!container || next >= container->rawMarkup().childCount()) {
        return 0;
    }
    const RawMarkup& block = *container->rawMarkup().child(next);
    if (block.kind() != MarkupKind::htmlBlock) {
        return 0;
    }
    const std::string_view html = block.data().as<RawMarkupData::HTMLBlock>()->rawHTML;
    auto spaces = static_cast<int64_t>(std::min(html.find_first_not_of(' '), html.size()));
    if (html.substr(static_cast<std::size_t>(spaces), 1) == "\t") {
        // A tab among them is as wide as the column the block's lines begin at leaves it. The
        // answer is kept: the prefix asks for the widening of every list item around the block.
        auto& known = listMarkers().tabbedHTMLIndents;
        const SiblingPosition position{&container->rawMarkup(), next};
        if (const auto found = known.find(position); found != known.end()) {
            spaces = found->second;
        } else {
            std::string prefix;
            writeBlockLinePrefix(*Markup(container).child(next), prefix);
            spaces = leadingWhiteSpaceColumns(prefix, html);
            known.emplace(position, spaces);
        }
    }
    const RawMarkup& raw = item.rawMarkup();
    if (spaces < indent || raw.childCount() == 0 || startsBelowMarker(raw) ||
        (raw.child(0)->kind() == MarkupKind::codeBlock && !printsFenced(*listItem.child(0)->as<CodeBlock>()))) {
        return 0;
    }
    return spaces + 1 - indent;
}

int64_t MarkupFormatter::contentIndent(const Markup& listItem) const {
    const MarkupDataRef& list = listItem.data().parent();
    if (!list) {
        return 0;
    }
    if (list->rawMarkup().kind() == MarkupKind::unorderedList) {
        return 2 + spacesBeforeLaterHTMLBlock(listItem, 2);
    }
    if (std::optional<std::string> numeral = numeralPrefix(listItem)) {
        const auto indent = static_cast<int64_t>(numeral->size());
        return indent + spacesBeforeLaterHTMLBlock(listItem, indent);
    }
    return 0;
}

std::optional<std::string> MarkupFormatter::numeralPrefix(const Markup& listItem) const {
    const OptionalNode<Markup> list = listItem.parent();
    if (!list || list->kind() != MarkupKind::orderedList) {
        return std::nullopt;
    }
    const auto& numerals = formattingOptions.orderedListNumerals;
    uint64_t number = numerals.number;
    if (numerals.kind == Options::OrderedListNumerals::Kind::incrementing) {
        const auto index = static_cast<uint64_t>(listItem.indexInParent());
        number = numerals.number > std::numeric_limits<uint64_t>::max() - index ? std::numeric_limits<uint64_t>::max()
                                                                                : numerals.number + index;
    }
    return std::to_string(number) + (listRow(*list).alternate ? ") " : ". ");
}

MarkupFormatter::ListRow MarkupFormatter::listRow(const Markup& list) const {
    // Consecutive lists of one kind would read back as one list: every second one of a row of such
    // siblings takes the other marker. Known answers are kept, so a long row is walked once.
    const OptionalNode<Markup> parent = list.parent();
    if (!parent) {
        return {};
    }
    const RawMarkup* siblings = parent->raw().markup.get();
    const int64_t index = list.indexInParent();
    // A list that begins its row is known without a look at the row.
    if (index == 0 || siblings->child(index - 1)->kind() != list.kind()) {
        return ListRow{false, index == 0};
    }
    auto& rows = listMarkers().rows;
    auto known = rows.find({siblings, index});
    if (known != rows.end()) {
        return known->second;
    }
    int64_t first = index;
    ListRow row;
    bool found = false;
    while (first > 0 && siblings->child(first - 1)->kind() == list.kind()) {
        known = rows.find({siblings, first - 1});
        if (known != rows.end()) {
            row = {!known->second.alternate, known->second.startsAtFirstChild};
            found = true;
            break;
        }
        --first;
    }
    if (!found) {
        row.startsAtFirstChild = first == 0;
    }
    for (int64_t at = first; at <= index; ++at, row.alternate = !row.alternate) {
        rows[{siblings, at}] = row;
    }
    row.alternate = !row.alternate;
    return row;
}

std::string MarkupFormatter::unorderedMarker(const Markup& list) const {
    // Each item asks for its list's marker: the last answer is kept.
    const RawMarkup* const raw = list.raw().markup.get();
    if (lastListMarker_ && lastListMarker_->list == raw && lastListMarker_->id == list.data().id()) {
        return std::string(rawValue(lastListMarker_->marker));
    }
    using Marker = Options::UnorderedListMarker;
    const auto other = [](Marker marker) { return marker == Marker::dash ? Marker::plus : Marker::dash; };
    const auto position = [](const Markup& node) {
        return SiblingPosition{node.parent()->raw().markup.get(), node.indexInParent()};
    };
    // A list that begins an item's content shares the line of that item's marker, and three markers
    // of one character in a row there read as a thematic break: such a list (and the row of lists
    // it begins) takes the other marker than the list around it. Known markers are kept, so deep
    // nesting is walked once.
    std::vector<Markup> chain{list};
    std::optional<Marker> outerMarker;
    while (true) {
        const Markup& inner = chain.back();
        const OptionalNode<Markup> item = inner.parent();
        if (!item) {
            break;
        }
        if (auto known = listMarkers().unordered.find(position(inner)); known != listMarkers().unordered.end()) {
            chain.pop_back();
            outerMarker = known->second;
            break;
        }
        const OptionalNode<Markup> outer = item->parent();
        if (!listRow(inner).startsAtFirstChild || item->kind() != MarkupKind::listItem || !outer ||
            outer->kind() != MarkupKind::unorderedList || !outer->parent()) {
            break;
        }
        chain.push_back(*outer);
    }
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        Marker marker = outerMarker ? other(*outerMarker) : formattingOptions.unorderedListMarker;
        if (listRow(*at).alternate) {
            marker = other(marker);
        }
        // Only the markers of nested lists are kept: a walk up from a list ends at the first.
        if (const OptionalNode<Markup> item = at->parent(); item && item->kind() == MarkupKind::listItem) {
            listMarkers().unordered[position(*at)] = marker;
        }
        outerMarker = marker;
    }
    lastListMarker_ = LastListMarker{raw, list.data().id(), *outerMarker};
    return std::string(rawValue(*outerMarker));
}

// MARK: - Blocks

void MarkupFormatter::separateBlock(const Markup& node) {
    if (node.indexInParent() > 0) {
        ensurePendingNewlines(continuesDoxygenCommand(node) ? 1 : 2);
    }
}

bool MarkupFormatter::printsFenced(const CodeBlock& code) const {
    using UseCodeFence = Options::UseCodeFence;
    return formattingOptions.useCodeFence == UseCodeFence::always ||
           (formattingOptions.useCodeFence == UseCodeFence::onlyWhenLanguageIsPresent && code.language());
}

void MarkupFormatter::visitDocument(const Document&) { descend(); }

void MarkupFormatter::visitParagraph(const Paragraph& node) {
    separateBlock(node);
    loneTag_.reset();
    departsFromWitness_ = false;
    delimitersMeet_ = false;
    // The paragraph's note keeps the state before it, which its end is given once its emphases may
    // need printing again.
    cursor_->note().saved = state();
    descend();
}

bool MarkupFormatter::printsATX(const Heading& heading) const {
    // An underline needs a line of text above it.
    if (clampedHeadingLevel(heading.level()) > 2 || heading.childCount() == 0) {
        return true;
    }
    if (formattingOptions.preferredHeadingStyle == Options::PreferredHeadingStyle::setext) {
        return false;
    }
    // Only an underlined heading can hold a line break. The inlines are read from the raw tree.
    std::vector<const RawMarkup*> pending{heading.raw().markup.get()};
    while (!pending.empty()) {
        const RawMarkup& node = *pending.back();
        pending.pop_back();
        if (node.kind() == MarkupKind::softBreak || node.kind() == MarkupKind::lineBreak || spansLines(node)) {
            return false;
        }
        for (const RawMarkupRef& child : node.children()) {
            pending.push_back(child.get());
        }
    }
    return true;
}

void MarkupFormatter::enterHeading(const Heading& node) {
    heading_ = node;
    departsFromWitness_ = false;
    delimitersMeet_ = false;
    headingPrintsATX_ = printsATX(node);
}

void MarkupFormatter::visitHeading(const Heading& node) {
    separateBlock(node);
    loneTag_.reset();
    enterHeading(node);
    if (headingPrintsATX_) {
        print(std::string(static_cast<std::size_t>(clampedHeadingLevel(node.level())), '#'), node);
        print(" ", node);
    }
    descend(true);
}

void MarkupFormatter::finishHeading(const Heading& node) {
    heading_.reset();
    if (headingPrintsATX_) {
        return;
    }
    queueNewline();
    const char underline = clampedHeadingLevel(node.level()) == 1 ? '=' : '-';
    print(std::string(static_cast<std::size_t>(std::max<int64_t>(1, state().lastLineLength)), underline), node);
}

void MarkupFormatter::visitCodeBlock(const CodeBlock& node) {
    separateBlock(node);
    const auto& language = node.language();
    if (!printsFenced(node)) {
        bool first = true;
        for (std::string_view line : trimmedLineSegments(node.code())) {
            if (!first) queueNewline();
            first = false;
            print("    " + std::string(line), node);
        }
        return;
    }
    const std::string info =
        language ? std::string(*language) : formattingOptions.defaultCodeBlockLanguage.value_or("");
    const std::string fence = escaping::codeFence(node.code(), info);
    // An info string that begins with the fence's character would lengthen the fence.
    print(fence + (!info.empty() && info.front() == fence.front() ? " " : "") + escaping::infoString(info), node);
    queueNewline();
    printer_.printLines(node.code(), node, *this);
    if (node.code().empty()) {
        // Empty code: the closing fence follows on the next line.
        ensurePendingNewlines(1);
    }
    print(fence, node);
}

void MarkupFormatter::visitHTMLBlock(const HTMLBlock& node) {
    separateBlock(node);
    // An HTML block's lines end where the parser ends them: any other separator is part of a line.
    const std::vector<std::string_view> lines = trimmedLineSegments(node.rawHTML(), true);
    for (std::string_view line : lines) {
        print(line, node);
        queueNewline();
    }
    if (!isOpenHTMLBlock(lines)) {
        return;
    }
    // Its blank lines at the end are printed: each under the line prefix, which stands for the
    // blank line; without a prefix, where the text or the directive pre-parser ends the block, every
    // one of them is a line end.
    const OptionalNode<Markup> parent = node.parent();
    const bool last = !parent || node.indexInParent() + 1 == parent->childCount();
    const std::size_t lineEnds = trailingLineEnds(node.rawHTML());
    std::size_t blankLines = lineEnds > 0 ? lineEnds - 1 : 0;
    if (blankLines > 0 && linePrefix(node).empty()) {
        ++blankLines;
    }
    for (; blankLines > 0; --blankLines) {
        print("", node);
        queueNewline();
    }
    // No blank line may follow it in a list item, nor before a block that only the directive
    // pre-parser sets apart from it: that would join the block, which runs on.
    if (!last || (parent && parent->kind() == MarkupKind::listItem)) {
        openHTMLBlockEnd_ = result().size();
    }
}

void MarkupFormatter::visitThematicBreak(const ThematicBreak& node) {
    using Character = Options::ThematicBreakCharacter;
    separateBlock(node);
    Character character = formattingOptions.thematicBreakCharacter;
    // As the first thing in an item, a break of the item marker's character would be read as a
    // break in place of the item.
    if (node.indexInParent() == 0) {
        if (OptionalNode<Markup> item = node.parent(); item && item->kind() == MarkupKind::listItem) {
            if (OptionalNode<Markup> list = item->parent();
                list && list->kind() == MarkupKind::unorderedList && unorderedMarker(*list) == rawValue(character)) {
                character = character == Character::star ? Character::underline : Character::star;
            }
        }
    }
    // On the line after a paragraph, a break of hyphens would underline it.
    if (character == Character::dash && continuesDoxygenCommand(node) &&
        siblingKind(*node.parent(), node.indexInParent() - 1) == MarkupKind::paragraph) {
        character = Character::star;
    }
    // Any length from 3 on reads as a break; lengths no output could hold (up to 2^64 - 1) are
    // clamped to a length that one can.
    constexpr uint64_t longestBreak = uint64_t{1} << 20;
    const uint64_t length = std::min(formattingOptions.thematicBreakLength, longestBreak);
    print(std::string(static_cast<std::size_t>(length), rawValue(character)[0]), node);
}

void MarkupFormatter::visitBlockQuote(const BlockQuote& node) {
    const OptionalNode<Markup> parent = node.parent();
    const bool inQuote = parent && parent->kind() == MarkupKind::blockQuote;
    // The kind before it is asked only inside a quote: a document's children may be many.
    const MarkupKind before =
        inQuote && node.indexInParent() > 0 ? siblingKind(*parent, node.indexInParent() - 1) : MarkupKind::document;
    if (before != MarkupKind::document && before != MarkupKind::blockQuote && before != MarkupKind::htmlBlock) {
        queueNewline();
    } else if (result().size() == openHTMLBlockEnd_) {
        ensurePendingNewlines(1);
    } else if (node.indexInParent() > 0) {
        // The blank line before a quote carries its parent's prefix, not the quote marker: quotes
        // next to each other would read back as one, and an HTML block before it, which only a
        // blank line ends, would run on into it.
        ensurePendingNewlines(1);
        addressPendingNewlines(*parent);
        queueNewline();
    }
    if (node.childCount() == 0) {
        // An empty quote is its marker alone: after its parent's prefix where that is all that
        // stands before it, else after its own, which ends with the marker.
        if (state().queuedNewlines == 0 && state().newlineStreak == 0 && !result().empty()) {
            print(">", node);
        } else if (parent && (parent->kind() == MarkupKind::blockQuote || parent->kind() == MarkupKind::document)) {
            print(">", *parent);
        } else {
            print("", node);
        }
        return;
    }
    if (state().queuedNewlines == 0 && state().newlineStreak == 0 && !result().empty()) {
        // The quote starts on a line already begun (after a list item's marker): its first line
        // needs the marker that only later lines get from the prefix.
        print("> ", node);
        printer_.setLineStart(true, false);
    }
    descend();
}

void MarkupFormatter::visitList(const Markup& node) {
    if (node.indexInParent() > 0) {
        const OptionalNode<Markup> parent = node.parent();
        const OptionalNode<Markup> grandparent = parent ? parent->parent() : std::nullopt;
        // An empty item cannot interrupt a paragraph (and a lone "-" would underline it): a
        // nested list that begins with one, or with a marker alone on its line, stands after a
        // blank line.
        const RawMarkup* firstItem = node.childCount() > 0 ? node.raw().markup->child(0).get() : nullptr;
        const bool startsEmpty = firstItem && (firstItem->childCount() == 0 || startsBelowMarker(*firstItem));
        // Nor can it end an HTML block, which only a blank line ends.
        if (!grandparent || !isList(grandparent->kind()) || startsEmpty ||
            siblingKind(*parent, node.indexInParent() - 1) == MarkupKind::htmlBlock) {
            ensurePendingNewlines(2);
        }
    }
    descend();
}

void MarkupFormatter::visitUnorderedList(const UnorderedList& node) { visitList(node); }

void MarkupFormatter::visitOrderedList(const OrderedList& node) { visitList(node); }

void MarkupFormatter::visitListItem(const ListItem& node) {
    const OptionalNode<Markup> list = node.parent();
    if (node.indexInParent() > 0 || (list && list->indexInParent() > 0)) {
        ensurePendingNewlines(1);
    }
    std::string checkbox;
    if (node.checkbox()) {
        checkbox = *node.checkbox() == Checkbox::checked ? "[x] " : "[ ] ";
    }
    bool printedMarker = true;
    if (list && list->kind() == MarkupKind::unorderedList) {
        const std::string widening(static_cast<std::size_t>(spacesBeforeLaterHTMLBlock(node, 2)), ' ');
        print(unorderedMarker(*list) + " " + widening + checkbox, node);
    } else if (std::optional<std::string> numeral = numeralPrefix(node)) {
        const auto indent = static_cast<int64_t>(numeral->size());
        const std::string widening(static_cast<std::size_t>(spacesBeforeLaterHTMLBlock(node, indent)), ' ');
        print(*numeral + widening + checkbox, node);
    } else {
        printedMarker = false;
    }
    if (printedMarker && checkbox.empty()) {
        printer_.setLineStart(true, true);
    }
    // A task box is read only before a paragraph, and only on the line of its own item's marker:
    // another first block, or a nested task item, begins on the next line.
    if (printedMarker && node.childCount() > 0) {
        const RawMarkup& first = *node.raw().markup->child(0);
        const bool nestedTask = isList(first.kind()) && first.childCount() > 0 &&
                                first.child(0)->data().as<RawMarkupData::ListItem>()->checkbox;
        // An underlined heading is a paragraph's lines to the task box, which stays on its first.
        const bool underlined = first.kind() == MarkupKind::heading && !printsATX(*node.child(0)->as<Heading>());
        if ((!checkbox.empty() && first.kind() != MarkupKind::paragraph && !underlined) || nestedTask ||
            startsBelowMarker(*node.raw().markup)) {
            queueNewline();
        }
    }
    descend();
}

}  // namespace markdown
