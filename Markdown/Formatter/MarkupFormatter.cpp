// The formatter's machinery: the line prefix of each element, the walk over the tree with what it
// knows of the ancestors of the node it prints, and the atomic inlines that move to a new line.
// What each family of nodes prints stands apart: blocks (BlockFormatting.cpp), inlines
// (InlineFormatting.cpp), directives and Doxygen commands (DirectiveFormatting.cpp) and tables
// (TableFormatting.cpp).
#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Formatter/Internal/DirectiveArgumentLines.h"
#include "Markdown/Formatter/Internal/FormattedNodeKinds.h"
#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"
#include "Markdown/Infrastructure/FatalError.h"

#include <algorithm>
#include <utility>

namespace markdown {

using formatting::argumentContinuationColumn;
using formatting::isInline;

MarkupFormatter::MarkupFormatter(const Options& options) : formattingOptions(options) {}

void MarkupFormatter::forgetListMarkers() {
    // Clearing an empty map still wipes its buckets.
    if (listMarkers_ && !listMarkers_->rows.empty()) {
        listMarkers_->rows.clear();
    }
    if (listMarkers_ && !listMarkers_->unordered.empty()) {
        listMarkers_->unordered.clear();
    }
    if (listMarkers_ && !listMarkers_->tabbedHTMLIndents.empty()) {
        listMarkers_->tabbedHTMLIndents.clear();
    }
}

const std::string& MarkupFormatter::linePrefixOf(const Markup& element) const {
    if (cellInPlace_) {
        return formattingOptions.customLinePrefix;
    }
    // An inline adds nothing to the prefix of the block it stands in, the block entered last; and a
    // block asks for its prefix at each of its lines: the last answer is kept.
    const Markup& block = prefixBlock_ && isInline(element.kind()) ? *prefixBlock_ : element;
    const RawMarkup* const raw = block.raw().markup.get();
    if (lastPrefix_.element != raw || lastPrefix_.id != block.data().id()) {
        writeBlockLinePrefix(block, lastPrefix_.prefix);
        lastPrefix_.element = raw;
        lastPrefix_.id = block.data().id();
    }
    return lastPrefix_.prefix;
}

void MarkupFormatter::writeBlockLinePrefix(const Markup& element, std::string& prefix) const {
    prefix = formattingOptions.customLinePrefix;
    // A block of the document itself, other than a quote, has the custom prefix alone.
    const MarkupDataRef& container = element.data().parent();
    if (container && container->rawMarkup().kind() == MarkupKind::document &&
        element.kind() != MarkupKind::blockQuote && !container->parent()) {
        return;
    }
    // Pieces from the element up to the root, each indentation first, then a quote marker: they
    // are written backwards, then turned around behind the custom prefix. The block of a directive
    // whose arguments continue on later lines stands at the column those lines give, whatever
    // encloses the directive. The walk goes up the node data, making a value only of an ancestor
    // whose indentation depends on more than its kind.
    const std::size_t start = prefix.size();
    int64_t baseColumn = 0;
    for (const MarkupData* node = &element.data(); node; node = node->parent().get()) {
        const MarkupDataRef& parent = node->parent();
        const MarkupKind parentKind = parent ? parent->rawMarkup().kind() : MarkupKind::document;
        if (node->rawMarkup().kind() == MarkupKind::blockQuote) {
            prefix += " >";
        }
        if (parent && parentKind == MarkupKind::listItem) {
            prefix.append(static_cast<std::size_t>(contentIndent(Markup(parent))), ' ');
        }
        if (parent && parentKind == MarkupKind::blockDirective) {
            if (const std::optional<int64_t> column =
                    argumentContinuationColumn(*Markup(parent).as<BlockDirective>())) {
                baseColumn = *column;
                break;
            }
            prefix.append(4, ' ');
        }
    }
    prefix.append(static_cast<std::size_t>(baseColumn), ' ');
    std::reverse(prefix.begin() + static_cast<std::ptrdiff_t>(start), prefix.end());
}

// MARK: - The walk

void MarkupFormatter::enterBlock(const Markup& block) { prefixBlock_ = block; }

void MarkupFormatter::visit(const Markup& node) {
    if (!cursor_) {
        learnAncestors(node, false);
    }
    walk(node, false);
}

void MarkupFormatter::learnAncestors(const Markup& node, bool withNode) {
    // What the walk learns on its way down, learnt once for a node formatted in its place.
    linkTextDepth_ = 0;
    inTableCell_ = false;
    heading_.reset();
    emphasisMarkers_.clear();
    strikethroughDepth_ = 0;
    directiveDepth_ = 0;
    movable_.reset();
    openHTMLBlockEnd_ = std::string::npos;
    loneTag_.reset();
    prefixBlock_.reset();
    lastPrefix_.element = nullptr;
    lastListMarker_.reset();
    forgetListMarkers();
    for (OptionalNode<Markup> ancestor = withNode ? OptionalNode<Markup>(node) : node.parent(); ancestor; ancestor = ancestor->parent()) {
        const MarkupKind kind = ancestor->kind();
        linkTextDepth_ += kind == MarkupKind::link || kind == MarkupKind::image || kind == MarkupKind::inlineAttributes;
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

void MarkupFormatter::walk(const Markup& node, bool cellContent) {
    walkWith(node, cellContent);
    if (!cursor_) {
        // Between walks no node value lies in the walk's memory, which a copy does not share, and
        // no paragraph's emphasis bookkeeping is left for the next walk.
        heading_.reset();
        movable_.reset();
        prefixBlock_.reset();
        memory_.path.release();
        witnessMarkers_ = false;
        separatorKept_ = false;
        departsFromWitness_ = false;
        delimitersMeet_ = false;
    }
}

void MarkupFormatter::walkWith(const Markup& node, bool cellContent) {
    Cursor cursor(node, memory_.values, memory_.path);
    Cursor* const outerCursor = std::exchange(cursor_, &cursor);
    while (cursor.next()) {
        if (cellContent && cursor.depth() == 0) {
            // A cell's content is printed without the cell, which prints nothing of its own.
            if (!cursor.entering()) {
                break;
            }
        } else if (!cursor.entering()) {
            if (cursor.note().finish) {
                finish(cursor.value(), cursor.note());
            }
        } else if (cursor.note().again != Pending::Again::no) {
            // A paragraph or a heading entered again with its source's delimiters has its inlines
            // printed again, nothing before them.
            if (cursor.note().again == Pending::Again::reprint) beginAtomic(cursor.value(), true);
        } else if (cursor.depth() > 0 && cursor.raw().kind() == MarkupKind::text) {
            // Texts and breaks print from the raw tree, without a node value of their own; each text
            // of a cell prints alone.
            printTextRun(cursor.valueAt(cursor.depth() - 1), cursor.indexInParent(),
                         !(cellContent && cursor.depth() == 1));
            cursor.skipChildren();
        } else if (cursor.depth() > 0 &&
                   (cursor.raw().kind() == MarkupKind::softBreak || cursor.raw().kind() == MarkupKind::lineBreak)) {
            const Markup& parent = cursor.valueAt(cursor.depth() - 1);
            printBreak(parent, cursor.indexInParent(), cursor.raw().kind() == MarkupKind::lineBreak,
                       parent.raw().markup.get());
            cursor.skipChildren();
        } else if (cursor.depth() > 0 && cursor.raw().kind() == MarkupKind::inlineCode) {
            printInlineCode(cursor.valueAt(cursor.depth() - 1),
                            cursor.raw().data().as<RawMarkupData::InlineCode>()->code, cursor.indexInParent());
            cursor.skipChildren();
        } else if (cursor.depth() > 0 && cursor.raw().kind() == MarkupKind::inlineHTML) {
            const Markup& parent = cursor.valueAt(cursor.depth() - 1);
            printInlineHTML(parent, cursor.raw().data().as<RawMarkupData::InlineHTML>()->rawHTML,
                            cursor.indexInParent(), parent.kind());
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
        cursor_->note() = Pending{true, Pending::Again::no, secondAttempt, state()};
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
        case MarkupKind::strong: finishEmphasis(node); break;
        case MarkupKind::strikethrough: finishStrikethrough(node); break;
        case MarkupKind::paragraph: reprintWithWitness(node, pending); break;
        case MarkupKind::heading:
            if (!reprintWithWitness(node, pending)) finishHeading(*node.as<Heading>());
            break;
        case MarkupKind::blockDirective: finishBlockDirective(*node.as<BlockDirective>()); break;
        case MarkupKind::link:
        case MarkupKind::image:
        case MarkupKind::inlineAttributes: finishBracketed(node, pending); break;
        default: break;
    }
}

void MarkupFormatter::softWrapPrint(std::string_view text, const Markup& element) {
    const auto& limit = formattingOptions.preferredLineLimit;
    printer_.softWrapPrint(text, element, *this, limit && !heading_ ? &*limit : nullptr);
}

bool MarkupFormatter::mayMove(int64_t indexInParent, const State& saved) const {
    // Inside an inline that begins a line, being printed again on a new one or not, nothing moves;
    // and an inline moves to a new line only after a space, since the newline reads back as one.
    if (indexInParent == 0 || lineStartAtomicDepth_ > 0 || saved.queuedNewlines > 0 || saved.atLineStart ||
        !endsWithSpace(saved.resultBytes)) {
        return false;
    }
    // The white space before it goes: the line must not then end in a backslash (a hard break),
    // nor be a paragraph's first line holding a lone tag (an HTML block).
    const std::string_view printed = std::string_view(result()).substr(0, saved.resultBytes);
    const std::size_t last = printed.find_last_not_of(" \t");
    return (last == std::string_view::npos || printed[last] != '\\') && !endsLoneTagLine(saved.resultBytes);
}

bool MarkupFormatter::mustMove(const State& saved) const {
    // Both hold from the moment they first hold to the end of the inline: the line only grows
    // until a newline, and a newline is what the second asks for.
    const auto& limit = formattingOptions.preferredLineLimit;
    return (limit && state().lastLineLength >= limit->maxLength) ||
           state().queuedNewlines + state().lineNumber > saved.queuedNewlines + saved.lineNumber;
}

bool MarkupFormatter::needsReprint(int64_t indexInParent, const State& saved) const {
    return mayMove(indexInParent, saved) && mustMove(saved);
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
    printer_.dropTrailingWhitespace();
    linkTextDepth_ = moving.linkTextDepth;
    emphasisMarkers_.resize(moving.emphasisDepth);
    strikethroughDepth_ = moving.strikethroughDepth;
    closedEmphasisMarker_ = moving.closedEmphasisMarker;
    closedEmphasisEnd_ = moving.closedEmphasisEnd;
    closedStrikethroughEnd_ = moving.closedStrikethroughEnd;
    lineStartAtomicDepth_ = moving.lineStartAtomicDepth;
    queueNewline();
    reprint();
}

void MarkupFormatter::reprint() {
    cursor_->note() = Pending{false, Pending::Again::reprint, true, State()};
    cursor_->repeat();
}

void MarkupFormatter::beginAtomic(const Markup& node, bool secondAttempt) {
    const State saved = state();
    if (!secondAttempt && !movable_ && mayMove(node.indexInParent(), saved)) {
        movable_ = MovableInline{node,
                                 cursor_->depth(),
                                 saved,
                                 linkTextDepth_,
                                 emphasisMarkers_.size(),
                                 strikethroughDepth_,
                                 closedEmphasisMarker_,
                                 closedEmphasisEnd_,
                                 closedStrikethroughEnd_,
                                 lineStartAtomicDepth_};
    }
    ++linkTextDepth_;
    lineStartAtomicDepth_ += beginsLine(saved, secondAttempt);
    print(node.kind() == MarkupKind::image ? "![" : node.kind() == MarkupKind::inlineAttributes ? "^[" : "[", node);
    cursor_->note() = Pending{true, Pending::Again::no, secondAttempt, saved};
    descend();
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
        const OptionalNode<Markup> copy = withoutSoftBreaks();
        if (!copy) {
            return "";
        }
        formatter.visit(*copy);
    } else {
        formatter.visit(*this);
    }
    std::string result = formatter.takeResult();
    // The parser drops a byte order mark that begins a document: one that begins its text is
    // written as a character reference.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (kind() == MarkupKind::document && std::string_view(result).starts_with(byteOrderMark)) {
        result.replace(0, byteOrderMark.size(), "&#xFEFF;");
    }
    return result;
}

}  // namespace markdown
