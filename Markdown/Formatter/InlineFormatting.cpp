// What the formatter prints for inlines: texts escaped where they would read as markup, emphasis
// with the delimiters that read back as its nesting, strikethrough, code spans, links, images,
// attribute spans, inline HTML and line breaks.
#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Formatter/Internal/FormattedNodeKinds.h"
#include "Markdown/Formatter/Internal/MarkdownEscaping.h"
#include "Markdown/Infrastructure/Unicode.h"

#include <cctype>

namespace markdown {

using formatting::isEmphasisKind;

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

void MarkupFormatter::finishBracketed(const Markup& node, const Pending& pending) {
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
}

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

}  // namespace markdown
