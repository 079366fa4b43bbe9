#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Base/Internal/DirectiveArgumentsEnd.h"
#include "Markdown/Formatter/Internal/MarkdownEscaping.h"
#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

namespace markdown {

namespace {

bool isDoxygenCommand(MarkupKind kind) {
    switch (kind) {
        case MarkupKind::doxygenDiscussion:
        case MarkupKind::doxygenNote:
        case MarkupKind::doxygenAbstract:
        case MarkupKind::doxygenParam:
        case MarkupKind::doxygenReturns: return true;
        default: return false;
    }
}

/// The kind of a node's sibling at `index`, read from the raw tree (a sibling's node value would
/// cost a walk over the siblings before it).
MarkupKind siblingKind(const Markup& parent, int64_t index) { return parent.raw().markup->child(index)->kind(); }

bool isList(MarkupKind kind) { return kind == MarkupKind::unorderedList || kind == MarkupKind::orderedList; }

bool isInline(MarkupKind kind) {
    switch (kind) {
        case MarkupKind::inlineCode:
        case MarkupKind::customInline:
        case MarkupKind::image:
        case MarkupKind::inlineHTML:
        case MarkupKind::link:
        case MarkupKind::text:
        case MarkupKind::symbolLink:
        case MarkupKind::inlineAttributes:
        case MarkupKind::emphasis:
        case MarkupKind::lineBreak:
        case MarkupKind::softBreak:
        case MarkupKind::strong:
        case MarkupKind::strikethrough: return true;
        default: return false;
    }
}

/// The lines of a block's text, split at line feeds; a final line feed ends the last line rather
/// than starting an empty one.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/// The lines of a block's text split at every newline character (a line feed, a carriage return,
/// both together, a vertical tab, a form feed, U+0085, U+2028 or U+2029), without the empty ones
/// at the start and at the end.
std::vector<std::string_view> trimmedLineSegments(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (byte == '\n' || byte == '\v' || byte == '\f') {
            length = 1;
        } else if (byte == '\r') {
            length = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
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

/// Whether a ")" right after a line of directive arguments would read back as part of that line's
/// text: after an unclosed quote, after a backslash, or after a character that joins the next one.
bool argumentLineKeepsParenthesis(std::string_view text) {
    std::string line(text);
    line += ')';
    DirectiveArgumentsEnd argumentsEnd;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = unicode::graphemeClusterEnd(line, at);
        if (argumentsEnd.isAt(std::string_view(line).substr(at, end - at))) {
            return at != text.size();
        }
        at = end;
    }
    return true;
}

/// The text of an argument segment from its parse index on; a parse index past the end (set by
/// hand) leaves nothing.
std::string_view argumentLine(const DirectiveArgumentText::LineSegment& segment) {
    return std::string_view(segment.untrimmedText).substr(std::min(segment.parseIndex, segment.untrimmedText.size()));
}

/// The column a line's leading spaces and tabs reach, a tab going on to the next multiple of four.
int64_t indentationColumns(std::string_view line) {
    int64_t columns = 0;
    for (const char c : line) {
        if (c != ' ' && c != '\t') {
            break;
        }
        columns = c == '\t' ? (columns / 4 + 1) * 4 : columns + 1;
    }
    return columns;
}

/// Where a directive's block is read from when its arguments continue on later lines: the parser
/// takes the indentation of the first of them that is not blank (the line of a lone closing
/// parenthesis included) as the indentation of the block.
std::optional<int64_t> argumentContinuationColumn(const BlockDirective& node) {
    const auto& segments = node.argumentText().segments;
    for (std::size_t index = 1; index < segments.size(); ++index) {
        const std::string_view line = argumentLine(segments[index]);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            return indentationColumns(line);
        }
    }
    if (!segments.empty() && argumentLineKeepsParenthesis(argumentLine(segments.back()))) {
        return 0;
    }
    return std::nullopt;
}

int64_t clampedHeadingLevel(int64_t level) { return std::clamp<int64_t>(level, 1, 6); }

}  // namespace

MarkupFormatter::MarkupFormatter(Options options) : formattingOptions(std::move(options)) {}

std::string MarkupFormatter::linePrefix(const Markup& element) const {
    // An inline adds nothing to the prefix of the block it stands in: the prefix of the block
    // entered last serves every inline below it, computed once.
    if (prefixBlock_ && isInline(element.kind())) {
        if (!prefixBlockPrefix_) {
            prefixBlockPrefix_ = blockLinePrefix(*prefixBlock_);
        }
        return *prefixBlockPrefix_;
    }
    return blockLinePrefix(element);
}

std::string MarkupFormatter::blockLinePrefix(const Markup& element) const {
    // Pieces from the element up to the root: indentation first, then a quote marker. The block of
    // a directive whose arguments continue on later lines stands at the column those lines give,
    // whatever encloses the directive.
    struct Piece {
        int64_t indent;
        bool quote;
    };
    std::vector<Piece> pieces;
    int64_t baseColumn = 0;
    std::optional<Markup> node = element;
    while (node) {
        std::optional<Markup> parent = node->parent();
        Piece piece{0, node->kind() == MarkupKind::blockQuote};
        if (parent && parent->kind() == MarkupKind::listItem) {
            piece.indent += contentIndent(*parent);
        }
        std::optional<int64_t> continuationColumn;
        if (parent && parent->kind() == MarkupKind::blockDirective) {
            continuationColumn = argumentContinuationColumn(*parent->as<BlockDirective>());
            piece.indent += continuationColumn ? 0 : 4;
        }
        if (piece.indent > 0 || piece.quote) {
            pieces.push_back(piece);
        }
        if (continuationColumn) {
            baseColumn = *continuationColumn;
            break;
        }
        node = std::move(parent);
    }
    std::string prefix = formattingOptions.customLinePrefix;
    prefix.append(static_cast<std::size_t>(baseColumn), ' ');
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        prefix.append(static_cast<std::size_t>(piece->indent), ' ');
        if (piece->quote) {
            prefix += "> ";
        }
    }
    return prefix;
}

int64_t MarkupFormatter::directiveBraceColumn(const BlockDirective& directive) const {
    // A brace indented four columns or more past the block's indentation would read as code.
    const int64_t column =
        static_cast<int64_t>(linePrefix(directive).size() - formattingOptions.customLinePrefix.size());
    const std::optional<int64_t> continuationColumn = argumentContinuationColumn(directive);
    return continuationColumn && *continuationColumn + 3 < column ? *continuationColumn : column;
}

int64_t MarkupFormatter::contentIndent(const Markup& listItem) const {
    const std::optional<Markup> list = listItem.parent();
    if (!list) {
        return 0;
    }
    if (list->kind() == MarkupKind::unorderedList) {
        return 2;
    }
    if (std::optional<std::string> numeral = numeralPrefix(listItem)) {
        return static_cast<int64_t>(numeral->size());
    }
    return 0;
}

std::optional<std::string> MarkupFormatter::numeralPrefix(const Markup& listItem) const {
    const std::optional<Markup> list = listItem.parent();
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
    const std::optional<Markup> parent = list.parent();
    if (!parent) {
        return {};
    }
    const RawMarkup* siblings = parent->raw().markup.get();
    const int64_t index = list.indexInParent();
    auto known = alternateMarkers_.find({siblings, index});
    if (known != alternateMarkers_.end()) {
        return known->second;
    }
    int64_t first = index;
    ListRow row;
    bool found = false;
    while (first > 0 && siblings->child(first - 1)->kind() == list.kind()) {
        known = alternateMarkers_.find({siblings, first - 1});
        if (known != alternateMarkers_.end()) {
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
        alternateMarkers_[{siblings, at}] = row;
    }
    row.alternate = !row.alternate;
    return row;
}

std::string MarkupFormatter::unorderedMarker(const Markup& list) const {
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
        const std::optional<Markup> item = inner.parent();
        if (!item) {
            break;
        }
        if (auto known = unorderedMarkers_.find(position(inner)); known != unorderedMarkers_.end()) {
            chain.pop_back();
            outerMarker = known->second;
            break;
        }
        const std::optional<Markup> outer = item->parent();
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
        if (at->parent()) {
            unorderedMarkers_[position(*at)] = marker;
        }
        outerMarker = marker;
    }
    return std::string(rawValue(*outerMarker));
}

// MARK: - The walk

void MarkupFormatter::enterBlock(const Markup& block) {
    prefixBlock_ = block;
    prefixBlockPrefix_.reset();
}

void MarkupFormatter::visit(const Markup& node) {
    if (!cursor_) {
        // What the walk learns on its way down, learnt once for a node formatted in its place.
        linkTextDepth_ = 0;
        inTableCell_ = false;
        heading_.reset();
        emphasisMarkers_.clear();
        strikethroughDepth_ = 0;
        directiveDepth_ = 0;
        movable_.reset();
        prefixBlock_.reset();
        prefixBlockPrefix_.reset();
        alternateMarkers_.clear();
        unorderedMarkers_.clear();
        for (std::optional<Markup> ancestor = node.parent(); ancestor; ancestor = ancestor->parent()) {
            const MarkupKind kind = ancestor->kind();
            linkTextDepth_ +=
                kind == MarkupKind::link || kind == MarkupKind::image || kind == MarkupKind::inlineAttributes;
            inTableCell_ = inTableCell_ || kind == MarkupKind::tableCell;
            strikethroughDepth_ += kind == MarkupKind::strikethrough;
            directiveDepth_ += kind == MarkupKind::blockDirective;
            if (kind == MarkupKind::heading && !heading_) {
                enterHeading(*ancestor->as<Heading>());
            }
            if (!prefixBlock_ && !isInline(kind)) {
                enterBlock(*ancestor);
            }
        }
    }
    Cursor cursor(node);
    Cursor* const outerCursor = std::exchange(cursor_, &cursor);
    while (cursor.next()) {
        if (!cursor.entering()) {
            if (cursor.note().finish) {
                finish(cursor.value(), cursor.note());
            }
        } else if (cursor.note().reprint) {
            beginAtomic(cursor.value(), true);
        } else if (cursor.depth() > 0 && cursor.raw().kind() == MarkupKind::text) {
            // Texts print from the raw tree, without a node value of their own.
            printTextRun(cursor.valueAt(cursor.depth() - 1), cursor.indexInParent(), true);
            cursor.skipChildren();
        } else {
            const Markup& current = cursor.value();
            if (!isInline(current.kind())) {
                enterBlock(current);
            }
            descending_ = false;
            current.accept(*this);
            if (!descending_) {
                cursor.skipChildren();
            }
        }
        if (movable_ && mustMove(movable_->saved)) {
            moveToNewLine();
        }
    }
    cursor_ = outerCursor;
}

void MarkupFormatter::descend(bool finish, bool secondAttempt) {
    descending_ = true;
    if (finish) {
        cursor_->note() = Pending{true, false, secondAttempt, state()};
    }
}

void MarkupFormatter::defaultVisit(const Markup& node) {
    if (node.kind() == MarkupKind::customInline) {
        print(node.as<CustomInline>()->text(), node);
        return;
    }
    separateBlock(node);
    descend();
}

void MarkupFormatter::finish(const Markup& node, const Pending& pending) {
    switch (node.kind()) {
        case MarkupKind::emphasis:
        case MarkupKind::strong:
            print(emphasisDelimiter(node), node);
            closedEmphasisMarker_ = emphasisMarkers_.back();
            closedEmphasisEnd_ = result().size();
            emphasisMarkers_.pop_back();
            break;
        case MarkupKind::strikethrough:
            --strikethroughDepth_;
            print(strikethroughDelimiter(), node);
            break;
        case MarkupKind::heading: {
            heading_.reset();
            if (headingPrintsATX_) {
                break;
            }
            queueNewline();
            const char underline = clampedHeadingLevel(node.as<Heading>()->level()) == 1 ? '=' : '-';
            print(std::string(static_cast<std::size_t>(std::max<int64_t>(1, state().lastLineLength)), underline), node);
            break;
        }
        case MarkupKind::blockDirective: {
            --directiveDepth_;
            const BlockDirective directive = *node.as<BlockDirective>();
            const int64_t braceColumn = directiveBraceColumn(directive);
            // A last directive without a block, whose argument lines put its block's indentation
            // more than three columns left of the brace, would take the brace as code: a blank
            // line closes it first.
            const RawMarkup& last = *node.raw().markup->child(node.childCount() - 1);
            if (last.kind() == MarkupKind::blockDirective && last.childCount() == 0) {
                const std::optional<Markup> lastChild = node.child(node.childCount() - 1);
                const std::optional<int64_t> lastColumn = argumentContinuationColumn(*lastChild->as<BlockDirective>());
                if (lastColumn && braceColumn - *lastColumn > 3) {
                    ensurePendingNewlines(2);
                }
            }
            queueNewline();
            if (braceColumn ==
                static_cast<int64_t>(linePrefix(node).size() - formattingOptions.customLinePrefix.size())) {
                print("}", node);
            } else {
                printWithoutPrefix(formattingOptions.customLinePrefix +
                                   std::string(static_cast<std::size_t>(braceColumn), ' ') + "}");
            }
            break;
        }
        case MarkupKind::link:
        case MarkupKind::image:
        case MarkupKind::inlineAttributes: {
            print("](", node);
            if (node.kind() == MarkupKind::inlineAttributes) {
                print(node.as<InlineAttributes>()->attributes(), node);
            } else {
                const bool isLink = node.kind() == MarkupKind::link;
                const auto& destination = isLink ? node.as<Link>()->destination() : node.as<Image>()->source();
                const auto& title = isLink ? node.as<Link>()->title() : node.as<Image>()->title();
                print(escaping::linkDestination(destination.value_or("")), node);
                if (title) {
                    print(" " + escaping::linkTitle(*title), node);
                }
            }
            print(")", node);
            --linkTextDepth_;
            if (movable_ && !pending.secondAttempt && cursor_->depth() == movable_->depth) {
                movable_.reset();
            }
            if (pending.secondAttempt) {
                --reprintDepth_;
            } else if (needsReprint(node, pending.saved)) {
                restoreState(pending.saved);
                queueNewline();
                reprint();
            }
            break;
        }
        default: break;
    }
}

void MarkupFormatter::softWrapPrint(std::string_view text, const Markup& element) {
    const auto& limit = formattingOptions.preferredLineLimit;
    printer_.softWrapPrint(text, element, *this, limit && !heading_ ? &*limit : nullptr);
}

bool MarkupFormatter::mayMove(const Markup& node, const State& saved) const {
    // Inside an inline that is being printed again on a new line, nothing moves a second time; and
    // an inline moves to a new line only after a space, since the newline reads back as one.
    return node.indexInParent() > 0 && reprintDepth_ == 0 && saved.queuedNewlines == 0 && !saved.atLineStart &&
           endsWithSpace(saved.resultBytes);
}

bool MarkupFormatter::mustMove(const State& saved) const {
    // Both hold from the moment they first hold to the end of the inline: the line only grows
    // until a newline, and a newline is what the second asks for.
    const auto& limit = formattingOptions.preferredLineLimit;
    return (limit && state().lastLineLength >= limit->maxLength) ||
           state().queuedNewlines + state().lineNumber > saved.queuedNewlines + saved.lineNumber;
}

bool MarkupFormatter::needsReprint(const Markup& node, const State& saved) const {
    return mayMove(node, saved) && mustMove(saved);
}

void MarkupFormatter::moveToNewLine() {
    // The outermost inline that may move, caught as soon as it must: what it printed so far is
    // taken back and it starts again on a new line, where nothing inside it moves. Finishing its
    // first attempt instead would move each nested one of its kind first, its content printed
    // again at every level.
    MovableInline moving = std::move(*movable_);
    movable_.reset();
    cursor_->returnTo(moving.depth);
    restoreState(moving.saved);
    linkTextDepth_ = moving.linkTextDepth;
    emphasisMarkers_.resize(moving.emphasisDepth);
    strikethroughDepth_ = moving.strikethroughDepth;
    closedEmphasisMarker_ = moving.closedEmphasisMarker;
    closedEmphasisEnd_ = moving.closedEmphasisEnd;
    queueNewline();
    reprint();
}

void MarkupFormatter::reprint() {
    cursor_->note() = Pending{false, true, true, State()};
    cursor_->repeat();
}

void MarkupFormatter::beginAtomic(const Markup& node, bool secondAttempt) {
    const State saved = state();
    if (!secondAttempt && !movable_ && mayMove(node, saved)) {
        movable_ = MovableInline{node,
                                 cursor_->depth(),
                                 saved,
                                 linkTextDepth_,
                                 emphasisMarkers_.size(),
                                 strikethroughDepth_,
                                 closedEmphasisMarker_,
                                 closedEmphasisEnd_};
    }
    ++linkTextDepth_;
    reprintDepth_ += secondAttempt;
    print(node.kind() == MarkupKind::image ? "![" : node.kind() == MarkupKind::inlineAttributes ? "^[" : "[", node);
    cursor_->note() = Pending{true, false, secondAttempt, saved};
    descend();
}

// MARK: - Blocks

void MarkupFormatter::separateBlock(const Markup& node) {
    if (node.indexInParent() > 0) {
        ensurePendingNewlines(2);
    }
}

void MarkupFormatter::visitDocument(const Document&) { descend(); }

void MarkupFormatter::visitParagraph(const Paragraph& node) {
    separateBlock(node);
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
    // Only an underlined heading can hold a line break.
    std::vector<Markup> pending(heading.children().begin(), heading.children().end());
    while (!pending.empty()) {
        const Markup node = std::move(pending.back());
        pending.pop_back();
        if (node.kind() == MarkupKind::softBreak || node.kind() == MarkupKind::lineBreak) {
            return false;
        }
        for (const Markup& child : node.children()) {
            pending.push_back(child);
        }
    }
    return true;
}

void MarkupFormatter::enterHeading(const Heading& node) {
    heading_ = node;
    headingPrintsATX_ = printsATX(node);
}

void MarkupFormatter::visitHeading(const Heading& node) {
    separateBlock(node);
    enterHeading(node);
    if (headingPrintsATX_) {
        print(std::string(static_cast<std::size_t>(clampedHeadingLevel(node.level())), '#'), node);
        print(" ", node);
    }
    descend(true);
}

void MarkupFormatter::visitCodeBlock(const CodeBlock& node) {
    using UseCodeFence = Options::UseCodeFence;
    separateBlock(node);
    const auto& language = node.language();
    const bool fenced = formattingOptions.useCodeFence == UseCodeFence::always ||
                        (formattingOptions.useCodeFence == UseCodeFence::onlyWhenLanguageIsPresent && language);
    if (!fenced) {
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
    const std::vector<std::string_view> lines = linesOf(node.code());
    for (std::string_view line : lines) {
        print(line, node);
        queueNewline();
    }
    if (lines.empty()) {
        // Empty code: the closing fence follows on the next line.
        ensurePendingNewlines(1);
    }
    print(fence, node);
}

void MarkupFormatter::visitHTMLBlock(const HTMLBlock& node) {
    separateBlock(node);
    for (std::string_view line : trimmedLineSegments(node.rawHTML())) {
        print(line, node);
        queueNewline();
    }
}

void MarkupFormatter::visitThematicBreak(const ThematicBreak& node) {
    using Character = Options::ThematicBreakCharacter;
    separateBlock(node);
    Character character = formattingOptions.thematicBreakCharacter;
    // As the first thing in an item, a break of the item marker's character would be read as a
    // break in place of the item.
    if (node.indexInParent() == 0) {
        if (std::optional<Markup> item = node.parent(); item && item->kind() == MarkupKind::listItem) {
            if (std::optional<Markup> list = item->parent();
                list && list->kind() == MarkupKind::unorderedList && unorderedMarker(*list) == rawValue(character)) {
                character = character == Character::star ? Character::underline : Character::star;
            }
        }
    }
    // Any length from 3 on reads as a break; lengths no output could hold (up to 2^64 - 1) are
    // clamped to a length that one can.
    constexpr uint64_t longestBreak = uint64_t{1} << 20;
    const uint64_t length = std::min(formattingOptions.thematicBreakLength, longestBreak);
    print(std::string(static_cast<std::size_t>(length), rawValue(character)[0]), node);
}

void MarkupFormatter::visitBlockQuote(const BlockQuote& node) {
    const std::optional<Markup> parent = node.parent();
    const bool inQuote = parent && parent->kind() == MarkupKind::blockQuote;
    const bool afterQuote =
        node.indexInParent() > 0 && siblingKind(*parent, node.indexInParent() - 1) == MarkupKind::blockQuote;
    if (inQuote && node.indexInParent() > 0 && !afterQuote) {
        queueNewline();
    } else if (node.indexInParent() > 0) {
        // The blank line before a quote carries its parent's prefix, not the quote marker: quotes
        // next to each other would read back as one.
        queueNewline();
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
        const std::optional<Markup> parent = node.parent();
        const std::optional<Markup> grandparent = parent ? parent->parent() : std::nullopt;
        // An empty item cannot interrupt a paragraph (and a lone "-" would underline it): a
        // nested list that begins with one stands after a blank line.
        const bool startsEmpty = node.childCount() > 0 && node.raw().markup->child(0)->childCount() == 0;
        if (!grandparent || !isList(grandparent->kind()) || startsEmpty) {
            ensurePendingNewlines(2);
        }
    }
    descend();
}

void MarkupFormatter::visitUnorderedList(const UnorderedList& node) { visitList(node); }

void MarkupFormatter::visitOrderedList(const OrderedList& node) { visitList(node); }

void MarkupFormatter::visitListItem(const ListItem& node) {
    const std::optional<Markup> list = node.parent();
    if (node.indexInParent() > 0 || (list && list->indexInParent() > 0)) {
        ensurePendingNewlines(1);
    }
    std::string checkbox;
    if (node.checkbox()) {
        checkbox = *node.checkbox() == Checkbox::checked ? "[x] " : "[ ] ";
    }
    bool printedMarker = true;
    if (list && list->kind() == MarkupKind::unorderedList) {
        print(unorderedMarker(*list) + " " + checkbox, node);
    } else if (std::optional<std::string> numeral = numeralPrefix(node)) {
        print(*numeral + checkbox, node);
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
        if ((!checkbox.empty() && first.kind() != MarkupKind::paragraph) || nestedTask) {
            queueNewline();
        }
    }
    descend();
}

void MarkupFormatter::visitBlockDirective(const BlockDirective& node) {
    separateBlock(node);
    print("@", node);
    print(node.name(), node);
    const auto& segments = node.argumentText().segments;
    if (!segments.empty()) {
        print("(", node);
        std::string_view last;
        for (std::size_t index = 0; index < segments.size(); ++index) {
            const auto& segment = segments[index];
            last = argumentLine(segment);
            if (index == 0) {
                print(last, node);
            } else {
                printArgumentLine(last, node);
            }
        }
        if (argumentLineKeepsParenthesis(last)) {
            // The closing parenthesis would read back as part of the text: it takes a line of its
            // own, where nothing comes before it.
            queueNewline();
            printWithoutPrefix(")");
        } else {
            print(")", node);
        }
    }
    if (node.childCount() > 0) {
        print(" {", node);
        queueNewline();
        ++directiveDepth_;
        descend(true);
    }
}

void MarkupFormatter::printArgumentLine(std::string_view text, const BlockDirective& node) {
    // A line that continues the arguments is read whole, from its first column: one that begins
    // with the directive's line prefix prints under that prefix, any other one as it is.
    queueNewline();
    const std::string prefix = linePrefix(node);
    if (text.starts_with(prefix)) {
        print(text.substr(prefix.size()), node);
    } else {
        printWithoutPrefix(text);
    }
}

void MarkupFormatter::printDoxygenCommand(const Markup& node, std::string_view name, const std::string* parameter) {
    if (std::optional<Markup> parent = node.parent(); parent && node.indexInParent() > 0) {
        const bool previousIsCommand = isDoxygenCommand(siblingKind(*parent, node.indexInParent() - 1));
        const bool separate = formattingOptions.adjacentDoxygenCommandsSpacing ==
                              Options::AdjacentDoxygenCommandsSpacing::separateParagraphs;
        ensurePendingNewlines(separate || !previousIsCommand ? 2 : 1);
    }
    print(std::string(rawValue(formattingOptions.doxygenCommandPrefix)) + std::string(name) + " ", node);
    if (parameter) {
        print(*parameter + " ", node);
    }
    descend();
}

void MarkupFormatter::visitDoxygenDiscussion(const DoxygenDiscussion& node) {
    printDoxygenCommand(node, "discussion", nullptr);
}
void MarkupFormatter::visitDoxygenNote(const DoxygenNote& node) { printDoxygenCommand(node, "note", nullptr); }
void MarkupFormatter::visitDoxygenAbstract(const DoxygenAbstract& node) {
    printDoxygenCommand(node, "abstract", nullptr);
}
void MarkupFormatter::visitDoxygenParameter(const DoxygenParameter& node) {
    printDoxygenCommand(node, "param", &node.name());
}
void MarkupFormatter::visitDoxygenReturns(const DoxygenReturns& node) { printDoxygenCommand(node, "returns", nullptr); }

// MARK: - Inlines

void MarkupFormatter::visitText(const Text& node) {
    if (const std::optional<Markup> parent = node.parent()) {
        // Formatted on its own, a text prints itself alone, not the run of texts it stands in.
        printTextRun(*parent, node.indexInParent(), false);
    } else {
        escaping::TextContext context;
        context.inLinkText = linkTextDepth_ > 0;
        context.inTableCell = inTableCell_;
        escapedBuffer_.clear();
        escaping::appendEscapedInlineText(escapedBuffer_, node.string(), context);
        softWrapPrint(escapedBuffer_, node);
    }
}

namespace {

bool isEmphasisKind(MarkupKind kind) { return kind == MarkupKind::emphasis || kind == MarkupKind::strong; }

/// Whether the emphasis prints punctuation right after its opening delimiter, tildes aside: a
/// nested emphasis, or text that begins with punctuation or with a tilde, which is escaped there.
bool opensBeforePunctuation(const Markup& emphasis) {
    if (emphasis.childCount() == 0) {
        return false;
    }
    const Markup first = *emphasis.child(0);
    if (isEmphasisKind(first.kind())) {
        return true;
    }
    if (first.kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = first.raw().markup->data().as<RawMarkupData::Text>()->string;
    return !text.empty() && std::ispunct(static_cast<unsigned char>(text.front()));
}

}  // namespace

void MarkupFormatter::printTextRun(const Markup& parent, int64_t index, bool wholeRun) {
    // A run of adjacent texts is escaped as one: brackets and delimiters pair across them. A text
    // adds nothing to its parent's line prefix, so the parent stands for it in the prints.
    const RawMarkup& siblings = *parent.raw().markup;
    if (wholeRun && index > 0 && siblings.child(index - 1)->kind() == MarkupKind::text) {
        return;
    }
    const auto textAt = [&](int64_t at) -> std::string_view {
        return siblings.child(at)->data().as<RawMarkupData::Text>()->string;
    };
    std::string_view run = textAt(index);
    const int64_t count = siblings.childCount();
    int64_t end = index + 1;
    if (wholeRun && end < count && siblings.child(end)->kind() == MarkupKind::text) {
        runBuffer_ = run;
        for (; end < count && siblings.child(end)->kind() == MarkupKind::text; ++end) {
            runBuffer_ += textAt(end);
        }
        run = runBuffer_;
    }
    escaping::TextContext context;
    context.beforeLink = end < count && siblings.child(end)->kind() == MarkupKind::link;
    const MarkupKind next = end < count ? siblings.child(end)->kind() : parent.kind();
    context.endsLineInDirective =
        directiveDepth_ > 0 && (end < count ? next == MarkupKind::softBreak || next == MarkupKind::lineBreak
                                            : next == MarkupKind::paragraph || next == MarkupKind::heading);
    context.inLinkText = linkTextDepth_ > 0;
    context.inTableCell = inTableCell_;
    context.endsATXHeading = heading_ && headingPrintsATX_ && parent.kind() == MarkupKind::heading && end == count;
    context.firstAsReference = index > 0 && isEmphasisKind(siblings.child(index - 1)->kind()) &&
                               closesAfterPunctuation(siblings.child(index - 1)->kind());
    context.lastAsReference = end < count && isEmphasisKind(next) && opensBeforePunctuation(*parent.child(end));
    escapedBuffer_.clear();
    escaping::appendEscapedInlineText(escapedBuffer_, run, context);
    softWrapPrint(escapedBuffer_, parent);
}

bool MarkupFormatter::closesAfterPunctuation(MarkupKind emphasis) const {
    // The parser looks past tildes for the character before a delimiter run.
    const std::string& printed = result();
    const std::size_t delimiter = emphasis == MarkupKind::strong ? 2 : 1;
    if (closedEmphasisEnd_ != printed.size() || printed.size() <= delimiter) {
        return false;
    }
    std::size_t at = printed.size() - delimiter - 1;
    while (at > 0 && printed[at] == '~') --at;
    const char c = printed[at];
    return std::ispunct(static_cast<unsigned char>(c)) != 0;
}

std::string MarkupFormatter::emphasisDelimiter(const Markup& node) const {
    const std::string delimiter(rawValue(emphasisMarkers_.back()));
    return node.kind() == MarkupKind::strong ? delimiter + delimiter : delimiter;
}

namespace {

/// Whether a character counts as part of a word beside a delimiter run: a letter or digit, or an
/// ASCII control character or the replacement character (which a NUL reads as), neither space
/// nor punctuation to the parser.
bool isWordCharacter(char32_t codePoint) {
    if (codePoint < 0x20) {
        return codePoint != '\t' && codePoint != '\n' && codePoint != '\v' && codePoint != '\f' && codePoint != '\r';
    }
    return codePoint == 0xFFFD || unicode::isAlphabetic(codePoint) || unicode::isNumeric(codePoint);
}

/// Whether the text beside an emphasis, in the given direction, is part of a word: underscores do
/// not delimit inside words.
bool touchesWord(const Markup& node, int64_t direction) {
    const std::optional<Markup> parent = node.parent();
    const int64_t index = node.indexInParent() + direction;
    if (!parent || index < 0 || index >= parent->childCount()) {
        return false;
    }
    const RawMarkupRef& sibling = parent->raw().markup->child(index);
    if (sibling->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = sibling->data().as<RawMarkupData::Text>()->string;
    if (text.empty()) {
        return false;
    }
    if (direction < 0) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const auto codePoint = unicode::firstCodePoint(std::string_view(text).substr(start));
        return codePoint && isWordCharacter(*codePoint);
    }
    const auto codePoint = unicode::firstCodePoint(text);
    return codePoint && isWordCharacter(*codePoint);
}

/// Whether the parent's child at `index` is a text that begins with a space or a tab.
bool startsWithSpace(const Markup& parent, int64_t index) {
    if (index >= parent.childCount()) {
        return false;
    }
    const RawMarkupRef& sibling = parent.raw().markup->child(index);
    if (sibling->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = sibling->data().as<RawMarkupData::Text>()->string;
    return !text.empty() && (text.front() == ' ' || text.front() == '\t');
}

/// Whether the emphasis opens, with an emphasis first in it and itself first in another, three
/// emphases at once whose innermost begins with punctuation, and each of the three ends before the
/// one around it: the innermost delimiter between two others would close the outermost, so the
/// three open as one run of a single marker, which their separate closings split.
bool opensThreeDeepBeforePunctuation(const Markup& node) {
    const std::optional<Markup> outer = node.parent();
    if (node.kind() != MarkupKind::emphasis || !outer || outer->kind() != MarkupKind::emphasis ||
        node.indexInParent() != 0 || outer->childCount() < 2 || node.childCount() < 2) {
        return false;
    }
    const Markup inner = *node.child(0);
    return inner.kind() == MarkupKind::emphasis && inner.childCount() > 0 &&
           inner.child(0)->kind() == MarkupKind::text && opensBeforePunctuation(inner);
}

/// Whether an emphasis or strong emphasis nested in the node or right after it is printed with
/// stars beside a word while its marker must differ from the node's: nested at the node's edge or
/// after a word inside it, or following it with no space between.
bool meetsStarredEmphasis(const Markup& node) {
    const int64_t count = node.childCount();
    for (int64_t index = 0; index < count && count > 1; ++index) {
        const Markup child = *node.child(index);
        // Three emphases opening at once share one run of stars, which their closings split.
        const bool opensRunOfThree = index == 0 && child.childCount() > 0 && isEmphasisKind(child.child(0)->kind());
        if (child.kind() == node.kind() && !opensRunOfThree &&
            (touchesWord(child, -1) || ((index == 0 || index == count - 1) && touchesWord(child, 1)))) {
            return true;
        }
    }
    const std::optional<Markup> parent = node.parent();
    if (parent && node.indexInParent() + 1 < parent->childCount()) {
        const Markup next = *parent->child(node.indexInParent() + 1);
        return isEmphasisKind(next.kind()) && touchesWord(next, 1);
    }
    return false;
}

}  // namespace

void MarkupFormatter::enterEmphasis(const Markup& node) {
    using Marker = Options::EmphasisMarker;
    const auto other = [](Marker marker) { return marker == Marker::star ? Marker::underline : Marker::star; };
    Marker marker = formattingOptions.emphasisMarker;
    bool setByNeighbour = false;
    // Emphasis that starts or ends right inside emphasis, or is all of a strong emphasis, takes the
    // other marker: "**a**" and "***a***" would read back as other nestings. Inside emphasis of its
    // kind and away from spaces, a delimiter of the outer marker could close the outer one instead.
    if (!emphasisMarkers_.empty()) {
        if (const std::optional<Markup> outer = node.parent()) {
            const bool atEdge = node.indexInParent() == 0 || node.indexInParent() == outer->childCount() - 1;
            const bool amidWords =
                outer->kind() == node.kind() && outer->childCount() > 1 &&
                (!endsWithSpace(result().size()) || !startsWithSpace(*outer, node.indexInParent() + 1));
            const bool isEmphasis = node.kind() == MarkupKind::emphasis;
            if ((isEmphasis && outer->kind() == MarkupKind::emphasis && atEdge) ||
                (isEmphasis && outer->kind() == MarkupKind::strong && outer->childCount() == 1) || amidWords) {
                marker = other(emphasisMarkers_.back());
                setByNeighbour = true;
            }
        }
    }
    if (!emphasisMarkers_.empty()) {
        const std::optional<Markup> outer = node.parent();
        if (opensThreeDeepBeforePunctuation(node) ||
            (outer && node.indexInParent() == 0 && opensThreeDeepBeforePunctuation(*outer))) {
            marker = emphasisMarkers_.back();
        }
    }
    // Right after another emphasis's closing delimiter, the same character would join both runs.
    if (closedEmphasisEnd_ == result().size() && state().queuedNewlines == 0 && closedEmphasisMarker_ == marker) {
        marker = other(marker);
        setByNeighbour = true;
    }
    if (marker == Marker::underline && (touchesWord(node, -1) || touchesWord(node, 1))) {
        marker = Marker::star;
    }
    // An emphasis within or after this one that takes the other marker but stars beside a word
    // leaves underscores to this one where it is free to take them.
    if (marker == Marker::star && !setByNeighbour && !touchesWord(node, -1) && !touchesWord(node, 1) &&
        meetsStarredEmphasis(node)) {
        marker = Marker::underline;
    }
    emphasisMarkers_.push_back(marker);
}

void MarkupFormatter::visitEmphasis(const Emphasis& node) {
    enterEmphasis(node);
    print(emphasisDelimiter(node), node);
    descend(true);
}

void MarkupFormatter::visitStrong(const Strong& node) {
    enterEmphasis(node);
    print(emphasisDelimiter(node), node);
    descend(true);
}

std::string_view MarkupFormatter::strikethroughDelimiter() const {
    // A strikethrough inside another takes the other run length: runs of one length pair up.
    return strikethroughDepth_ % 2 == 0 ? "~" : "~~";
}

void MarkupFormatter::visitStrikethrough(const Strikethrough& node) {
    print(strikethroughDelimiter(), node);
    ++strikethroughDepth_;
    descend(true);
}

void MarkupFormatter::visitInlineCode(const InlineCode& node) {
    const std::string span = escaping::codeSpan(node.code(), inTableCell_);
    const State saved = state();
    softWrapPrint(span, node);
    if (needsReprint(node, saved)) {
        restoreState(saved);
        queueNewline();
        softWrapPrint(span, node);
    }
}

void MarkupFormatter::visitLink(const Link& node) {
    const std::optional<std::string_view> destination = node.destination();
    if (formattingOptions.condenseAutolinks && node.isAutolink() && destination &&
        escaping::isAutolinkDestination(*destination) && !node.title()) {
        print("<" + std::string(*destination) + ">", node);
        return;
    }
    // Links do not nest: in the text of another link, an e-mail link is written as an autolink,
    // the one form that a link's text can hold.
    if (linkTextDepth_ > 0 && destination && destination->starts_with("mailto:") && node.childCount() == 1 &&
        !node.title()) {
        const RawMarkupRef& child = node.raw().markup->child(0);
        const std::string_view address = std::string_view(*destination).substr(7);
        if (child->kind() == MarkupKind::text && child->data().as<RawMarkupData::Text>()->string == address &&
            escaping::isEmailAutolinkAddress(address)) {
            print("<" + std::string(address) + ">", node);
            return;
        }
    }
    beginAtomic(node, false);
}

void MarkupFormatter::visitImage(const Image& node) { beginAtomic(node, false); }

void MarkupFormatter::visitInlineAttributes(const InlineAttributes& node) { beginAtomic(node, false); }

void MarkupFormatter::visitSymbolLink(const SymbolLink& node) {
    // Any code span of two backticks or more reads back as a symbol link.
    print(escaping::codeSpan(node.destination().value_or(""), inTableCell_, 2), node);
}

void MarkupFormatter::visitInlineHTML(const InlineHTML& node) { print(node.rawHTML(), node); }

void MarkupFormatter::visitLineBreak(const LineBreak& node) {
    if ((heading_ && headingPrintsATX_) || inTableCell_) {
        // Neither an ATX heading nor a table cell can hold a line break.
        print(" ", node);
        return;
    }
    // Two spaces with nothing before them on the line would end the paragraph, after an opening
    // delimiter they would keep it from opening, and after a space or a tab they would read back
    // as part of the break: there a backslash marks the break.
    const bool backslash = node.indexInParent() == 0 || state().queuedNewlines > 0 || state().atLineStart ||
                           endsWithSpace(state().resultBytes);
    print(backslash ? "\\" : "  ", node);
    queueNewline();
}

void MarkupFormatter::visitSoftBreak(const SoftBreak& node) {
    if (heading_ && headingPrintsATX_) {
        // A newline would end the heading.
        print(" ", node);
        return;
    }
    queueNewline();
}

// MARK: - Markup.format

std::string Markup::format() const { return format(MarkupFormatterOptions::defaultOptions()); }

std::string Markup::format(const MarkupFormatterOptions& options) const {
    switch (kind()) {
        case MarkupKind::tableHead:
        case MarkupKind::tableBody:
        case MarkupKind::tableRow:
        case MarkupKind::tableCell: return MarkupFormatter::formatTablePart(*this, options);
        default: break;
    }
    MarkupFormatter formatter(options);
    if (options.preferredLineLimit) {
        const std::optional<Markup> copy = withoutSoftBreaks();
        if (!copy) {
            return "";
        }
        formatter.visit(*copy);
    } else {
        formatter.visit(*this);
    }
    std::string result = formatter.result();
    // The parser drops a byte order mark that begins a document: one that begins its text is
    // written as a character reference.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (kind() == MarkupKind::document && std::string_view(result).starts_with(byteOrderMark)) {
        result.replace(0, byteOrderMark.size(), "&#xFEFF;");
    }
    return result;
}

}  // namespace markdown
