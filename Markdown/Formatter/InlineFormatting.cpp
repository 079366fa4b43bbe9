// What the formatter prints for inlines: texts escaped where they would read as markup, emphasis
// with the delimiters that read back as its nesting, strikethrough, code spans, links, images,
// attribute spans, inline HTML and line breaks.
#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Formatter/Internal/FormattedNodeKinds.h"
#include "Markdown/Formatter/Internal/MarkdownEscaping.h"
#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <algorithm>

namespace markdown {

using formatting::isEmphasisKind;

void MarkupFormatter::visitText(const Text& node) {
    if (const OptionalNode<Markup> parent = node.parent()) {
        // Formatted on its own, a text prints itself alone, not the run of texts it stands in.
        printTextRun(*parent, node.indexInParent(), false);
    } else {
        escaping::TextContext context;
        context.inLinkText = linkTextDepth_ > 0;
        context.inTableCell = inTableCell_;
        printEscapedText(node.string(), context, node);
    }
}

namespace {

using formatting::DelimiterNeighbour;

using escaping::printedClassAtEnd;
using escaping::printedClassAtStart;

/// Whether an inline is printed between delimiter runs: emphasis, strong emphasis, strikethrough.
bool isDelimited(MarkupKind kind) { return isEmphasisKind(kind) || kind == MarkupKind::strikethrough; }

/// Whether the emphasis (or strikethrough) prints punctuation right after its opening delimiter,
/// tildes aside: a nested emphasis, a link, an image, an attribute span, code or a tag, or text that
/// begins with punctuation or with a tilde, which is escaped there.
bool opensBeforePunctuation(const RawMarkup& emphasis) {
    if (emphasis.childCount() == 0) {
        return false;
    }
    const RawMarkup& first = *emphasis.child(0);
    switch (first.kind()) {
        case MarkupKind::emphasis:
        case MarkupKind::strong:
        case MarkupKind::link:
        case MarkupKind::image:
        case MarkupKind::inlineAttributes:
        case MarkupKind::inlineCode:
        case MarkupKind::symbolLink:
        case MarkupKind::inlineHTML: return true;
        default: break;
    }
    if (first.kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = formatting::rawText(first);
    return !text.empty() && printedClassAtStart(text) == formatting::DelimiterNeighbour::punctuation;
}

bool lastStarOpensWithEmphasis(const RawMarkup& parent, int64_t index, std::string_view run);

/// Whether the delimiters of the emphasis, the parent's child at `index`, may meet others: it holds
/// delimited inlines, stands beside one, or stands first or last in one. Asked only of an emphasis
/// that takes another marker than its source's, it stays out of the emphasis' common path.
[[gnu::noinline]] bool meetsDelimiters(const RawMarkup& emphasis, const RawMarkup* parent, int64_t index) {
    for (int64_t at = 0; at < emphasis.childCount(); ++at) {
        if (isDelimited(emphasis.child(at)->kind())) return true;
    }
    const auto delimitedAt = [&](int64_t at) {
        return parent && at >= 0 && at < parent->childCount() && isDelimited(parent->child(at)->kind());
    };
    const bool atEdgeOfDelimited =
        parent && isDelimited(parent->kind()) && (index == 0 || index == parent->childCount() - 1);
    return atEdgeOfDelimited || delimitedAt(index - 1) || delimitedAt(index + 1);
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
    context.beforeAtomic =
        context.beforeLink || (end < count && (siblings.child(end)->kind() == MarkupKind::image ||
                                               siblings.child(end)->kind() == MarkupKind::inlineAttributes));
    const MarkupKind next = end < count ? siblings.child(end)->kind() : parent.kind();
    context.endsLineInDirective =
        directiveDepth_ > 0 && (end < count ? next == MarkupKind::softBreak || next == MarkupKind::lineBreak
                                            : next == MarkupKind::paragraph || next == MarkupKind::heading);
    context.inLinkText = linkTextDepth_ > 0;
    context.inTableCell = inTableCell_;
    context.startsParagraph = index == 0 && parent.kind() == MarkupKind::paragraph;
    context.startsLinkText = index == 0 && (parent.kind() == MarkupKind::link || parent.kind() == MarkupKind::image ||
                                            parent.kind() == MarkupKind::inlineAttributes);
    context.endsATXHeading = heading_ && headingPrintsATX_ && parent.kind() == MarkupKind::heading && end == count;
    const MarkupKind previous = index > 0 ? siblings.child(index - 1)->kind() : parent.kind();
    const bool afterDelimited = index > 0 && isDelimited(previous);
    const bool beforeDelimited = end < count && isDelimited(next);
    // Printed with its source's delimiters, an underscore beside a word character neither opens
    // nor closes: that character came from a reference in the source, and is written as one.
    const auto underscored = [&](int64_t at) { return siblings.child(at)->sourceDelimiter() == '_'; };
    context.firstAsReference =
        afterDelimited && (closesAfterPunctuation(previous) || (witnessMarkers_ && underscored(index - 1)));
    context.lastAsReference =
        beforeDelimited && (opensBeforePunctuation(*siblings.child(end)) || (witnessMarkers_ && underscored(end)));
    context.lastStarJoinsOpening = lastStarOpensWithEmphasis(siblings, end, run);
    const bool inDelimiters = isEmphasisKind(parent.kind()) || parent.kind() == MarkupKind::strikethrough;
    context.endsLine = end < count ? next == MarkupKind::softBreak
                                   : parent.kind() == MarkupKind::paragraph || parent.kind() == MarkupKind::heading;
    context.afterOpening = inDelimiters && index == 0;
    context.beforeClosing = inDelimiters && end == count;
    // Printed with its source's delimiters, a text beside them keeps the characters it flanked
    // them with.
    context.firstAsSource = witnessMarkers_ && separatorsAsSource_ && (afterDelimited || context.afterOpening);
    context.lastAsSource = witnessMarkers_ && separatorsAsSource_ && (beforeDelimited || context.beforeClosing);
    if (!run.empty() && ((context.firstAsSource && escaping::startsWithReferencedCharacter(run)) ||
                         (context.lastAsSource && escaping::endsWithReferencedCharacter(run)))) [[unlikely]] {
        separatorKept_ = true;
    }
    // Only a text beside an emphasis, at a delimiter character, may hold what is left of its runs.
    const auto delimiterCharacter = [](char c) { return c == '*' || c == '_'; };
    if (((afterDelimited && delimiterCharacter(run.front())) || (beforeDelimited && delimiterCharacter(run.back()))) &&
        printedWithLeftoverDelimiters(siblings, index, end, run, context, parent)) [[unlikely]] {
        return;
    }
    if (context.lastStarJoinsOpening && run.size() == 1) {
        // A lone star, at the start of a line before the stars of the emphasis and a word
        // character, neither begins a list item nor makes a thematic break.
        print(run, parent);
        return;
    }
    printEscapedText(run, context, parent);
}

void MarkupFormatter::printEscapedText(std::string_view text, const escaping::TextContext& context,
                                       const Markup& element) {
    const auto& limit = formattingOptions.preferredLineLimit;
    if (limit && !heading_) {
        escapedBuffer_.clear();
        escaping::appendEscapedInlineText(escapedBuffer_, text, context);
        softWrapPrint(escapedBuffer_, element);
        return;
    }
    // Without a line limit the text is escaped straight into the output.
    printer_.printContentWritten(element, *this, text.size(), [&](std::string& output) {
        escaping::appendEscapedInlineText(output, text, context);
    });
}

bool MarkupFormatter::closesAfterPunctuation(MarkupKind closed) const {
    // The parser looks past the tildes of a strikethrough's delimiter as it looks past any tilde.
    const std::string& printed = result();
    const bool strikethrough = closed == MarkupKind::strikethrough;
    const std::size_t delimiter = strikethrough ? 0 : closed == MarkupKind::strong ? 2 : 1;
    if ((strikethrough ? closedStrikethroughEnd_ : closedEmphasisEnd_) != printed.size() ||
        printed.size() <= delimiter) {
        return false;
    }
    return formatting::neighbourBeforeDelimiterRun(std::string_view(printed).substr(0, printed.size() - delimiter)) ==
           formatting::DelimiterNeighbour::punctuation;
}

std::string MarkupFormatter::emphasisDelimiter(const Markup& node) const {
    const std::string delimiter(rawValue(emphasisMarkers_.back()));
    return node.kind() == MarkupKind::strong ? delimiter + delimiter : delimiter;
}

namespace {

/// The child of `parent` at `index`, or null outside its children.
inline const RawMarkup* childAt(const RawMarkup* parent, int64_t index) {
    return parent && index >= 0 && index < parent->childCount() ? parent->child(index).get() : nullptr;
}

/// The raw parent of a node value, null for a root.
const RawMarkup* rawParent(const Markup& node) {
    const MarkupDataRef& parent = node.data().parent();
    return parent ? &parent->rawMarkup() : nullptr;
}

/// Whether the text beside the parent's child at `index`, in the given direction, is part of a word
/// as the parser classes characters (neither white space nor punctuation): underscores do not
/// delimit there.
bool touchesWord(const RawMarkup* parent, int64_t index, int64_t direction) {
    const RawMarkup* const sibling = childAt(parent, index + direction);
    if (!sibling || sibling->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = formatting::rawText(*sibling);
    if (text.empty()) {
        return false;
    }
    return (direction < 0 ? printedClassAtEnd(text) : printedClassAtStart(text)) == DelimiterNeighbour::other;
}

/// Whether the node is a text that begins with a space or a tab.
bool textStartsWithSpace(const RawMarkup* node) {
    if (!node || node->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = formatting::rawText(*node);
    return !text.empty() && (text.front() == ' ' || text.front() == '\t');
}

/// Whether the emphasis, the parent's child at `index` printed after `printed` with delimiters of
/// `marker`, can only open where it opens and only close where it closes: white space or other
/// punctuation than the marker before it and a word character after its opening, a word character
/// before its closing and white space or other punctuation after it. Asked only of an emphasis
/// inside one of the same marker, it stays out of the emphasis' common path.
[[gnu::noinline]] bool opensAndClosesOnly(const RawMarkup& emphasis, const RawMarkup* parent, int64_t index,
                                          std::string_view printed, char marker) {
    const int64_t count = emphasis.childCount();
    if (count == 0 || printed.empty() || printed.back() == marker || emphasis.child(0)->kind() != MarkupKind::text ||
        emphasis.child(count - 1)->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view first = formatting::rawText(*emphasis.child(0));
    const std::string_view last = formatting::rawText(*emphasis.child(count - 1));
    if (first.empty() || last.empty() || printedClassAtStart(first) != DelimiterNeighbour::other ||
        printedClassAtEnd(last) != DelimiterNeighbour::other ||
        formatting::neighbourBeforeDelimiterRun(printed) == DelimiterNeighbour::other) {
        return false;
    }
    const RawMarkup* const next = childAt(parent, index + 1);
    if (!next || next->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view after = formatting::rawText(*next);
    return !after.empty() && after.front() != marker && printedClassAtStart(after) != DelimiterNeighbour::other;
}

/// As touchesWord, looking into a strikethrough beside it as the parser looks past its tildes.
bool touchesWordPastTildes(const RawMarkup* parent, int64_t index, int64_t direction) {
    const RawMarkup* sibling = childAt(parent, index + direction);
    while (sibling && sibling->kind() == MarkupKind::strikethrough && sibling->childCount() > 0) {
        parent = sibling;
        index = direction < 0 ? sibling->childCount() : -1;
        sibling = childAt(parent, index + direction);
    }
    return sibling && touchesWord(parent, index, direction);
}

/// Whether the parent's child at `index` is a text that begins with a space or a tab.
bool startsWithSpace(const Markup& parent, int64_t index) {
    return textStartsWithSpace(childAt(parent.raw().markup.get(), index));
}

/// Whether the emphasis opens, with an emphasis first in it and itself first in another, three
/// emphases at once whose innermost begins with punctuation, and each of the three ends before the
/// one around it: the innermost delimiter between two others would close the outermost, so the
/// three open as one run of a single marker, which their separate closings split.
bool opensThreeDeepBeforePunctuation(const RawMarkup& node, const RawMarkup* outer, int64_t indexInOuter) {
    if (node.kind() != MarkupKind::emphasis || !outer || outer->kind() != MarkupKind::emphasis || indexInOuter != 0 ||
        outer->childCount() < 2 || node.childCount() < 2) {
        return false;
    }
    const RawMarkup& inner = *node.child(0);
    return inner.kind() == MarkupKind::emphasis && inner.childCount() > 0 &&
           inner.child(0)->kind() == MarkupKind::text && opensBeforePunctuation(inner);
}

/// Whether an emphasis or strong emphasis nested in the node (the parent's child at `index`) or
/// right after it is printed with stars beside a word while its marker must differ from the
/// node's: nested at the node's edge or after a word inside it, or following it with no space
/// between.
bool holdsStarredEmphasis(const RawMarkup& node, const RawMarkup* parent, int64_t index) {
    const int64_t count = node.childCount();
    for (int64_t at = 0; at < count && count > 1; ++at) {
        const RawMarkup& child = *node.child(at);
        // Three emphases opening at once share one run of stars, which their closings split.
        const bool opensRunOfThree = at == 0 && child.childCount() > 0 && isEmphasisKind(child.child(0)->kind());
        // At the node's edge an emphasis of either kind shares the node's delimiter run.
        const bool atEdge = at == 0 || at == count - 1;
        if (isEmphasisKind(child.kind()) && (child.kind() == node.kind() || atEdge) && !opensRunOfThree &&
            (touchesWord(&node, at, -1) || (atEdge && touchesWord(&node, at, at == 0 ? 1 : -1)))) {
            return true;
        }
    }
    const RawMarkup* const next = childAt(parent, index + 1);
    return next && isEmphasisKind(next->kind()) && touchesWord(parent, index + 1, 1);
}

/// Whether the emphasis holds an emphasis that takes the other marker, at its edge or where no
/// word stands beside it, and holds an emphasis starred beside a word (holdsStarredEmphasis): that
/// one's opening star, between two word characters, could close the node if starred.
bool holdsEmphasisHoldingStars(const RawMarkup& node) {
    if (node.kind() != MarkupKind::emphasis) {
        return false;
    }
    const int64_t count = node.childCount();
    for (int64_t at = 0; at < count; ++at) {
        if (node.child(at)->kind() != MarkupKind::emphasis) {
            continue;
        }
        const bool takesOtherMarker = at == count - 1 || (!touchesWord(&node, at, -1) && !touchesWord(&node, at, 1));
        if (takesOtherMarker && holdsStarredEmphasis(*node.child(at), &node, at)) {
            return true;
        }
    }
    return false;
}

/// Whether a run of texts ending in a literal star, before the emphasis at `index` of the
/// paragraph, heading or table cell `parent`, leaves that star unescaped. The emphasis and the emphasis first
/// in it are both starred there, each followed by a word character: their opening run of two
/// cannot be closed by the inner closing, which can open as well (the sum of the two runs would
/// be a multiple of three), and the star makes the run three long, as it was read. The star is
/// left over once the two have closed; no opening is left before it, as the emphasis stands in
/// no other, and no delimiter may come after the emphasis, which it could then close.
bool lastStarOpensWithEmphasis(const RawMarkup& parent, int64_t index, std::string_view run) {
    const RawMarkup* const emphasis = childAt(&parent, index);
    if ((parent.kind() != MarkupKind::paragraph && parent.kind() != MarkupKind::heading &&
         parent.kind() != MarkupKind::tableCell) ||
        !emphasis ||
        emphasis->kind() != MarkupKind::emphasis || emphasis->childCount() < 2 || !run.ends_with('*')) {
        return false;
    }
    const RawMarkup& first = *emphasis->child(0);
    if (first.kind() != MarkupKind::emphasis || !touchesWord(&first, -1, 1) || !touchesWord(emphasis, 0, 1) ||
        !touchesWord(&parent, index, 1)) {
        return false;
    }
    for (int64_t at = index + 1; at < parent.childCount(); ++at) {
        if (isDelimited(parent.child(at)->kind())) return false;
    }
    return true;
}

/// Whether the node must leave stars to emphasis within it (holdsStarredEmphasis), or to an
/// emphasis that ends it right after another emphasis's closing: that one takes the node's own
/// marker, the other being taken by the closing before it, and an emphasis of its own that stars
/// beside a word then needs underscores on both; or to an emphasis of its own that holds one
/// (holdsEmphasisHoldingStars).
bool meetsStarredEmphasis(const RawMarkup& node, const RawMarkup* parent, int64_t index) {
    if (holdsStarredEmphasis(node, parent, index)) {
        return true;
    }
    // All of an emphasis, a strong emphasis takes the other marker; an emphasis inside it beside a
    // word takes stars, and opening between word characters it could close this one if starred.
    if (node.kind() == MarkupKind::emphasis && node.childCount() == 1 && node.child(0)->kind() == MarkupKind::strong) {
        const RawMarkup& strong = *node.child(0);
        for (int64_t at = 0; at < strong.childCount(); ++at) {
            if (strong.child(at)->kind() == MarkupKind::emphasis &&
                (touchesWord(&strong, at, -1) || touchesWord(&strong, at, 1))) {
                return true;
            }
        }
    }
    const int64_t last = node.childCount() - 1;
    const RawMarkup* const lastChild = childAt(&node, last);
    const RawMarkup* const beforeLast = childAt(&node, last - 1);
    if (lastChild && beforeLast && isEmphasisKind(lastChild->kind()) && isEmphasisKind(beforeLast->kind()) &&
        holdsStarredEmphasis(*lastChild, &node, last)) {
        return true;
    }
    return holdsEmphasisHoldingStars(node);
}

bool closesBeforeSpaceOrPunctuation(const RawMarkup* parent, int64_t index);

/// Whether the emphasis `node`, the last child of an emphasis `outer` but not its first, may close
/// with the outer's own marker: the two closings then make one run of two, which closes the node
/// first and the outer after it. That holds where the run cannot open: it ends a paragraph or a
/// heading, white space follows it, or punctuation follows it and a word character precedes it;
/// after the star of an emphasis that ends the node beside a word, only an end or a soft break,
/// white space or punctuation. The node's opening, before a word character, cannot close the outer one.
bool mayShareClosing(const RawMarkup& node, const RawMarkup& outer, const RawMarkup* outerParent,
                     int64_t outerIndex) {
    const int64_t count = node.childCount();
    if (node.kind() != MarkupKind::emphasis || outer.kind() != MarkupKind::emphasis || outer.childCount() < 2 ||
        count == 0 || node.child(0)->kind() != MarkupKind::text || !outerParent) {
        return false;
    }
    const std::string_view first = formatting::rawText(*node.child(0));
    if (first.empty() || printedClassAtStart(first) != DelimiterNeighbour::other) {
        return false;
    }
    // Ending in an emphasis beside a word, which is starred, the node's closing follows that one's
    // star: after punctuation, the run closes only before white space or punctuation.
    if (isEmphasisKind(node.child(count - 1)->kind())) {
        return touchesWord(&node, count - 1, -1) && closesBeforeSpaceOrPunctuation(outerParent, outerIndex);
    }
    if (node.child(count - 1)->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view last = formatting::rawText(*node.child(count - 1));
    if (last.empty()) {
        return false;
    }
    const RawMarkup* const next = childAt(outerParent, outerIndex + 1);
    if (!next) {
        return outerParent->kind() == MarkupKind::paragraph || outerParent->kind() == MarkupKind::heading;
    }
    const bool afterWord = printedClassAtEnd(last) == DelimiterNeighbour::other;
    switch (next->kind()) {
        case MarkupKind::softBreak: return true;
        case MarkupKind::text: {
            const std::string_view text = formatting::rawText(*next);
            if (text.empty()) return false;
            const DelimiterNeighbour following = printedClassAtStart(text);
            return following == DelimiterNeighbour::whitespace ||
                   (afterWord && following == DelimiterNeighbour::punctuation);
        }
        // What these print first is punctuation, or white space where they move to a new line.
        case MarkupKind::lineBreak:
        case MarkupKind::inlineCode:
        case MarkupKind::link:
        case MarkupKind::image:
        case MarkupKind::inlineHTML: return afterWord;
        default: return false;
    }
}

/// Whether the emphasis, amid the children of the emphasis `outer` at `index`, may take underscores
/// where it ends in an emphasis starred beside a word: its opening, after white space or
/// punctuation and before a word character, only opens, and its closing, after that star and
/// before white space, punctuation or another emphasis, closes.
bool mayCloseAloneAfterStar(const RawMarkup& node, const RawMarkup& outer, int64_t index) {
    const int64_t count = node.childCount();
    if (node.kind() != MarkupKind::emphasis || count < 2 || node.child(0)->kind() != MarkupKind::text ||
        !isEmphasisKind(node.child(count - 1)->kind()) || !touchesWord(&node, count - 1, -1) ||
        touchesWord(&outer, index, -1)) {
        return false;
    }
    // An emphasis after it opens with the other marker than its closing.
    const RawMarkup* const next = childAt(&outer, index + 1);
    if (!(next && isEmphasisKind(next->kind())) && !closesBeforeSpaceOrPunctuation(&outer, index)) {
        return false;
    }
    const std::string_view first = formatting::rawText(*node.child(0));
    return !first.empty() && printedClassAtStart(first) == DelimiterNeighbour::other;
}

/// Whether what follows the inline at `index` of `parent` lets a delimiter run after punctuation
/// close there: the end of a paragraph or a heading, a line break, or text beginning with white
/// space or punctuation.
bool closesBeforeSpaceOrPunctuation(const RawMarkup* parent, int64_t index) {
    if (!parent) {
        return false;
    }
    const RawMarkup* const next = childAt(parent, index + 1);
    if (!next) {
        return parent->kind() == MarkupKind::paragraph || parent->kind() == MarkupKind::heading;
    }
    if (next->kind() == MarkupKind::softBreak) {
        return true;
    }
    if (next->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = formatting::rawText(*next);
    return !text.empty() && printedClassAtStart(text) != DelimiterNeighbour::other;
}

/// Whether the emphasis, first of the two emphases an emphasis holds, should open with the outer
/// one's marker as one run: the second, printed right after its closing, must take the other
/// marker then, which keeps it from closing the outer one where it opens between punctuation.
/// The first must end in a word character, so that its delimiter only closes, and begin with one,
/// so that the run of two opens.
bool opensWithOuterBeforeSecond(const RawMarkup& node, const RawMarkup& outer, const RawMarkup* outerParent,
                                int64_t outerIndex) {
    if (node.kind() != MarkupKind::emphasis || outer.kind() != MarkupKind::emphasis || outer.childCount() != 2 ||
        outer.child(0).get() != &node || outer.child(1)->kind() != MarkupKind::emphasis ||
        !opensBeforePunctuation(*outer.child(1))) {
        return false;
    }
    const int64_t count = node.childCount();
    if (count == 0 || node.child(0)->kind() != MarkupKind::text || node.child(count - 1)->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view first = formatting::rawText(*node.child(0));
    const std::string_view last = formatting::rawText(*node.child(count - 1));
    return !first.empty() && !last.empty() && printedClassAtStart(first) == DelimiterNeighbour::other &&
           printedClassAtEnd(last) == DelimiterNeighbour::other &&
           closesBeforeSpaceOrPunctuation(outerParent, outerIndex);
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
        // Tildes are invisible to the delimiters around them: an emphasis at the edge of a
        // strikethrough stands at the edge of what encloses that.
        Markup edge = node;
        OptionalNode<Markup> enclosing = node.parent();
        while (enclosing && enclosing->kind() == MarkupKind::strikethrough &&
               (edge.indexInParent() == 0 || edge.indexInParent() == enclosing->childCount() - 1)) {
            edge = *enclosing;
            enclosing = enclosing->parent();
        }
        const bool throughStrikethrough =
            edge.kind() == MarkupKind::strikethrough && enclosing && isEmphasisKind(enclosing->kind());
        if (!throughStrikethrough) edge = node;
        if (const OptionalNode<Markup> outer = throughStrikethrough ? enclosing : node.parent()) {
            const bool atEdge = edge.indexInParent() == 0 || edge.indexInParent() == outer->childCount() - 1;
            const bool amidWords =
                !throughStrikethrough && outer->kind() == node.kind() && outer->childCount() > 1 &&
                (!endsWithSpace(result().size()) || !startsWithSpace(*outer, node.indexInParent() + 1));
            const bool isEmphasis = node.kind() == MarkupKind::emphasis;
            // A strong emphasis at the edge of an emphasis of more, with an emphasis at the same
            // edge inside it and more after that, would open or close all three with one run of
            // four, which the closings in between split otherwise. Where the three share both
            // edges, or the inner one is strong too, the one run reads back as it was.
            const RawMarkup& raw = *node.raw().markup;
            const int64_t count = raw.childCount();
            const bool edgeInside =
                count > 1 && outer->childCount() > 1 &&
                ((edge.indexInParent() == 0 && raw.child(0)->kind() == MarkupKind::emphasis) ||
                 (edge.indexInParent() == outer->childCount() - 1 &&
                  raw.child(count - 1)->kind() == MarkupKind::emphasis));
            if ((isEmphasis && outer->kind() == MarkupKind::emphasis && atEdge) ||
                (isEmphasis && outer->kind() == MarkupKind::strong && outer->childCount() == 1) ||
                (!isEmphasis && outer->kind() == MarkupKind::emphasis && edgeInside) || amidWords) {
                marker = other(emphasisMarkers_.back());
                setByNeighbour = true;
            }
            // First of two emphases in an emphasis whose second opens before punctuation, right
            // after this one's closing and so with the outer marker otherwise, where an emphasis
            // around holds the other marker open no more.
            if (!throughStrikethrough && node.indexInParent() == 0) {
                const RawMarkup& outerRaw = *outer->raw().markup;
                const Marker outerMarker = emphasisMarkers_.back();
                const bool otherOpenAround =
                    std::find(emphasisMarkers_.begin(), emphasisMarkers_.end() - 1, other(outerMarker)) !=
                    emphasisMarkers_.end() - 1;
                if (!otherOpenAround &&
                    opensWithOuterBeforeSecond(raw, outerRaw, rawParent(*outer), outer->indexInParent())) {
                    marker = outerMarker;
                }
            }
            // Last in an underscored emphasis, an emphasis that must leave stars to one inside it
            // takes underscores too where the two closings read back as one run.
            if (!throughStrikethrough && marker == Marker::star && emphasisMarkers_.back() == Marker::underline &&
                edge.indexInParent() > 0 && edge.indexInParent() == outer->childCount() - 1) {
                const RawMarkup& outerRaw = *outer->raw().markup;
                const RawMarkup* const outerParent = rawParent(*outer);
                if (mayShareClosing(raw, outerRaw, outerParent, outer->indexInParent()) &&
                    holdsStarredEmphasis(raw, &outerRaw, node.indexInParent())) {
                    marker = Marker::underline;
                }
            }
            // Amid an underscored emphasis, so can one that ends in a starred emphasis.
            if (!throughStrikethrough && marker == Marker::star && emphasisMarkers_.back() == Marker::underline &&
                edge.indexInParent() > 0 && edge.indexInParent() < outer->childCount() - 1 &&
                mayCloseAloneAfterStar(raw, *outer->raw().markup, node.indexInParent())) {
                marker = Marker::underline;
            }
        }
    }
    const RawMarkup* const parent = rawParent(node);
    const int64_t index = node.indexInParent();
    if (!emphasisMarkers_.empty()) {
        const MarkupDataRef& outer = node.data().parent();
        const RawMarkup* const outerParent = outer && outer->parent() ? &outer->parent()->rawMarkup() : nullptr;
        if (opensThreeDeepBeforePunctuation(*node.raw().markup, parent, index) ||
            (outer && index == 0 &&
             opensThreeDeepBeforePunctuation(outer->rawMarkup(), outerParent, outer->indexInParent()))) {
            marker = emphasisMarkers_.back();
        }
    }
    // Right after another emphasis's closing delimiter, the same character would join both runs.
    if (closedEmphasisEnd_ == result().size() && state().queuedNewlines == 0 && closedEmphasisMarker_ == marker) {
        marker = other(marker);
        setByNeighbour = true;
    }
    // First in a strong emphasis of more, an emphasis before punctuation opens right after the
    // strong's delimiter, where its own delimiter could close as well: it would close an emphasis
    // of its marker still open around them. It takes the strong's marker instead, the two opening
    // as one run, where no emphasis around them holds that one open.
    if (node.kind() == MarkupKind::emphasis && parent && parent->kind() == MarkupKind::strong && index == 0 &&
        parent->childCount() > 1 && emphasisMarkers_.size() > 1 && marker != emphasisMarkers_.back() &&
        opensBeforePunctuation(*node.raw().markup)) {
        const auto openAround = [&](Marker open) {
            return std::find(emphasisMarkers_.begin(), emphasisMarkers_.end() - 1, open) != emphasisMarkers_.end() - 1;
        };
        if (openAround(marker) && !openAround(emphasisMarkers_.back())) {
            marker = emphasisMarkers_.back();
        }
    }
    const bool besideWord = touchesWord(parent, index, -1) || touchesWord(parent, index, 1);
    if (marker == Marker::underline && (besideWord || touchesWordPastTildes(parent, index, -1) ||
                                        touchesWordPastTildes(parent, index, 1))) {
        marker = Marker::star;
    }
    // An emphasis within or after this one that takes the other marker but stars beside a word
    // leaves underscores to this one where it is free to take them.
    if (marker == Marker::star && !setByNeighbour && !besideWord &&
        meetsStarredEmphasis(*node.raw().markup, parent, index)) {
        marker = Marker::underline;
    }
    if (const std::optional<char> source = node.raw().markup->sourceDelimiter()) {
        const Marker sourceMarker = *source == '*' ? Marker::star : Marker::underline;
        if (witnessMarkers_) {
            marker = sourceMarker;
        } else if (!departsFromWitness_ && marker != sourceMarker &&
                   meetsDelimiters(*node.raw().markup, parent, index)) {
            departsFromWitness_ = true;
        }
    }
    // Runs of one character meet: in an emphasis of the same marker, of which it is not all, away
    // from white space and where its delimiters could do more than open and close it, or right
    // after the closing of one; or in an emphasis of that marker further out, which one run of the
    // other marker between cannot keep them from.
    if (!delimitersMeet_) {
        const bool sameAsEnclosing =
            !emphasisMarkers_.empty() && emphasisMarkers_.back() == marker && parent && parent->childCount() > 1 &&
            !(endsWithSpace(result().size()) && textStartsWithSpace(childAt(parent, index + 1))) &&
            !opensAndClosesOnly(*node.raw().markup, parent, index, result(), rawValue(marker)[0]);
        const bool sameAsFurtherOut =
            emphasisMarkers_.size() > 1 && emphasisMarkers_.back() != marker &&
            std::find(emphasisMarkers_.begin(), emphasisMarkers_.end() - 1, marker) != emphasisMarkers_.end() - 1;
        delimitersMeet_ = sameAsEnclosing || sameAsFurtherOut ||
                          (closedEmphasisEnd_ == result().size() && state().queuedNewlines == 0 &&
                           closedEmphasisMarker_ == marker);
    }
    if (departsFromWitness_ && delimitersMeet_) {
        watchParagraphEnd();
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

void MarkupFormatter::finishEmphasis(const Markup& node) {
    print(emphasisDelimiter(node), node);
    closedEmphasisMarker_ = emphasisMarkers_.back();
    closedEmphasisEnd_ = result().size();
    emphasisMarkers_.pop_back();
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

void MarkupFormatter::finishStrikethrough(const Markup& node) {
    --strikethroughDepth_;
    print(strikethroughDelimiter(), node);
    closedStrikethroughEnd_ = result().size();
}

void MarkupFormatter::visitInlineCode(const InlineCode& node) {
    printInlineCode(node, node.code(), node.indexInParent());
}

void MarkupFormatter::printInlineCode(const Markup& element, std::string_view code, int64_t indexInParent) {
    const std::string span = escaping::codeSpan(code, inTableCell_);
    const State saved = state();
    softWrapPrint(span, element);
    if (needsReprint(indexInParent, saved)) {
        restoreState(saved);
        printer_.dropTrailingWhitespace();
        queueNewline();
        softWrapPrint(span, element);
    }
}

void MarkupFormatter::visitLink(const Link& node) {
    const std::optional<std::string_view> destination = node.destination();
    // The link's text is read from the raw tree: a node value for it would cost more than the test.
    const auto isAutolink = [&] {
        const RawMarkup& raw = *node.raw().markup;
        return raw.childCount() == 1 && raw.child(0)->kind() == MarkupKind::text &&
               unicode::canonicallyEquivalent(formatting::rawText(*raw.child(0)), *destination);
    };
    if (formattingOptions.condenseAutolinks && destination && !node.title() &&
        escaping::isAutolinkDestination(*destination) && isAutolink()) {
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

void MarkupFormatter::finishBracketed(const Markup& node, const Pending& pending) {
    print("](", node);
    if (node.kind() == MarkupKind::inlineAttributes) {
        printRawLines(node.as<InlineAttributes>()->attributes(), node);
    } else {
        const auto link = node.as<Link>();
        const auto image = node.as<Image>();
        const std::optional<TextView> destination = link ? link->destination() : image->source();
        const std::optional<TextView> title = link ? link->title() : image->title();
        const std::string_view written = destination.value_or("");
        if (escaping::isPlainDestination(written)) {
            print(written, node);
        } else {
            print(escaping::linkDestination(written), node);
        }
        if (title) {
            printRawLines(" " + escaping::linkTitle(*title), node);
        }
    }
    print(")", node);
    --linkTextDepth_;
    if (movable_ && !pending.secondAttempt && cursor_->depth() == movable_->depth) {
        movable_.reset();
    }
    lineStartAtomicDepth_ -= beginsLine(pending.saved, pending.secondAttempt);
    if (!pending.secondAttempt && needsReprint(node.indexInParent(), pending.saved)) {
        restoreState(pending.saved);
        printer_.dropTrailingWhitespace();
        queueNewline();
        reprint();
    }
}

void MarkupFormatter::visitSymbolLink(const SymbolLink& node) {
    // Any code span of two backticks or more reads back as a symbol link.
    print(escaping::codeSpan(node.destination().value_or(""), inTableCell_, 2), node);
}

void MarkupFormatter::visitInlineHTML(const InlineHTML& node) {
    const OptionalNode<Markup> parent = node.parent();
    printInlineHTML(node, node.rawHTML(), node.indexInParent(),
                    parent ? std::optional<MarkupKind>(parent->kind()) : std::nullopt);
}

void MarkupFormatter::printInlineHTML(const Markup& element, std::string_view html, int64_t indexInParent,
                                      std::optional<MarkupKind> parentKind) {
    // On a line that continues a paragraph, a tag that starts an HTML block would interrupt it:
    // indented four columns, the line only continues the paragraph, which drops the indentation.
    const bool atLineStart = state().atLineStart || state().queuedNewlines > 0;
    if (indexInParent > 0 && atLineStart && formatting::startsHTMLBlock(html.substr(0, html.find('\n')), false)) {
        print("    ", element);
    }
    printRawLines(html, element);
    // A tag that begins a paragraph or a heading starts an HTML block if nothing else but white
    // space follows it on its line; after a task box it begins no line.
    if (indexInParent == 0 && atLineStart && (parentKind == MarkupKind::paragraph || parentKind == MarkupKind::heading) &&
        html.find_first_of("\r\n") == std::string_view::npos && result().size() >= html.size()) {
        loneTag_ = LoneTag{result().size() - html.size(), result().size()};
    }
}

bool MarkupFormatter::endsLoneTagLine(std::size_t bytes) const {
    if (!loneTag_ || bytes < loneTag_->end) {
        return false;
    }
    const std::string_view printed(result());
    for (std::size_t at = loneTag_->end; at < bytes; ++at) {
        if (printed[at] != ' ' && printed[at] != '\t') return false;
    }
    return formatting::startsHTMLBlock(printed.substr(loneTag_->start, bytes - loneTag_->start), true);
}

void MarkupFormatter::printRawLines(std::string_view text, const Markup& node) {
    // Each later line carries the line prefix, and is indented four columns where it could begin
    // a block: a paragraph's continuation line drops the indentation again.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        bool lazy = false;
        if (start > 0) {
            queueNewline();
            // White space that begins a line is kept only on a lazy line of a container's
            // paragraph, written without the container's prefix, where what follows opens no block.
            const std::size_t first = line.find_first_not_of(" \t");
            lazy = !line.empty() && first != 0 && formattingOptions.customLinePrefix.empty() &&
                   !linePrefixOf(node).empty() &&
                   (first == std::string_view::npos || !escaping::mayOpenBlockInRawLine(line.substr(first)));
            if (!lazy && !line.empty() && escaping::mayOpenBlockInRawLine(line)) {
                print("    ", node);
            }
        }
        if (lazy) {
            printWithoutPrefix(line);
        } else {
            print(line, node);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

void MarkupFormatter::visitLineBreak(const LineBreak& node) {
    const OptionalNode<Markup> parent = node.parent();
    printBreak(node, node.indexInParent(), true, parent ? parent->raw().markup.get() : nullptr);
}

void MarkupFormatter::visitSoftBreak(const SoftBreak& node) {
    printBreak(node, node.indexInParent(), false, nullptr);
}

void MarkupFormatter::printBreak(const Markup& element, int64_t indexInParent, bool hard, const RawMarkup* parent) {
    if (!hard) {
        // A newline would end the heading, and after a paragraph's lone tag it would make the tag
        // an HTML block's first line.
        if (heading_ ? headingPrintsATX_ : endsLoneTagLine(state().resultBytes)) {
            print(" ", element);
            return;
        }
        queueNewline();
        return;
    }
    if ((heading_ && headingPrintsATX_) || inTableCell_) {
        // Neither an ATX heading nor a table cell can hold a line break.
        print(" ", element);
        return;
    }
    // Two spaces with nothing before them on the line would end the paragraph, after an opening
    // delimiter they would keep it from opening, and after a space or a tab they would read back
    // as part of the break: there a backslash marks the break. After an inline other than a text
    // they would read back as an empty text before the break.
    // On a paragraph's first line, a lone tag before two spaces would start an HTML block.
    const bool backslash = indexInParent == 0 || state().queuedNewlines > 0 || state().atLineStart ||
                           endsWithSpace(state().resultBytes) || endsLoneTagLine(state().resultBytes) ||
                           (parent && parent->child(indexInParent - 1)->kind() != MarkupKind::text);
    print(backslash ? "\\" : "  ", element);
    queueNewline();
}

}  // namespace markdown
