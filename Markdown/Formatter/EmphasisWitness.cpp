// How the formatter keeps a parsed block's emphases reading back: the delimiter characters the
// parser left of a run beside an emphasis, and a block printed again with its source's delimiter
// characters where its first print does not read back.
#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Formatter/Internal/FormattedNodeKinds.h"
#include "Markdown/Formatter/Internal/MarkdownEscaping.h"
#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"
#include "Markdown/Formatter/Internal/PlainEmphasisReading.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace markdown {

namespace {

using formatting::DelimiterNeighbour;
using formatting::isEmphasisKind;

using escaping::printedClassAtEnd;
using escaping::printedClassAtStart;

/// The inlines below a block written out as one text: each text as it is, so that adjacent ones
/// join as the parser's pieces do, with a soft break as a space and each run of white space as one
/// space (an inline that moves to a new line takes the white space before it along); every other
/// node as a mark of its kind and its payload's texts, and a mark where a container ends.
std::string inlineOutline(const RawMarkup& block) {
    std::string outline;
    const auto append = [&](const std::optional<std::string_view>& text) {
        outline += text ? '\x03' : '\x04';
        outline += text.value_or("");
    };
    std::vector<std::pair<const RawMarkup*, int64_t>> pending{{&block, 0}};
    while (!pending.empty()) {
        const RawMarkup& node = *pending.back().first;
        const int64_t at = pending.back().second++;
        if (at == node.childCount()) {
            outline += '\x02';
            pending.pop_back();
            continue;
        }
        const RawMarkup& child = *node.child(at);
        if (child.kind() == MarkupKind::text || child.kind() == MarkupKind::softBreak) {
            const std::string_view text = child.kind() == MarkupKind::text ? formatting::rawText(child) : " ";
            for (const char c : text) {
                const bool space = c == ' ' || c == '\t' || c == '\n';
                if (!space) {
                    outline += c;
                } else if (outline.empty() || outline.back() != ' ') {
                    outline += ' ';
                }
            }
            continue;
        }
        outline += '\x01';
        outline += static_cast<char>(child.kind());
        if (const auto* code = child.as<RawMarkupData::InlineCode>()) append(code->code.view());
        if (const auto* html = child.as<RawMarkupData::InlineHTML>()) append(html->rawHTML.view());
        if (const auto* custom = child.as<RawMarkupData::CustomInline>()) append(custom->text.view());
        if (const auto* attributes = child.as<RawMarkupData::InlineAttributes>()) {
            append(attributes->attributes.view());
        }
        if (const auto* link = child.as<RawMarkupData::Link>()) {
            append(link->destination.view());
            append(link->title.view());
        }
        if (const auto* image = child.as<RawMarkupData::Image>()) {
            append(image->source.view());
            append(image->title.view());
        }
        if (const auto* symbol = child.as<RawMarkupData::SymbolLink>()) append(symbol->destination.view());
        pending.emplace_back(&child, 0);
    }
    return outline;
}

/// A place in a parsed node's source, as a line and a column.
struct SourcePlace {
    int64_t line = 0;
    int64_t column = 0;
    friend bool operator==(const SourcePlace&, const SourcePlace&) = default;
};

/// Where a parsed node begins and ends in its source; nowhere for a node without a parsed range.
struct SourceSpan {
    bool parsed = false;
    SourcePlace start;
    SourcePlace end;
};

/// The node's parsed range as lines and columns, read in place where the node keeps it so.
SourceSpan sourceSpan(const RawMarkup* node) {
    if (!node) {
        return {};
    }
    if (const RawMarkup::CompactRange* compact = node->compactParsedRange()) {
        return {true, {compact->startLine, compact->startColumn}, {compact->endLine, compact->endColumn}};
    }
    const std::optional<SourceRange> range = node->parsedRange();
    if (!range) {
        return {};
    }
    return {true, {range->start().line, range->start().column}, {range->end().line, range->end().column}};
}

/// How many delimiters the emphases opened (closed) by one delimiter run of `character` take from
/// it: the emphasis and, down its first (last) children, each emphasis of that character that
/// begins (ends) where it does, as a parsed tree's ranges say.
int64_t delimitersTakenFromRun(const RawMarkup& emphasis, char character, bool opening) {
    const SourceSpan range = sourceSpan(&emphasis);
    int64_t taken = 0;
    for (const RawMarkup* node = &emphasis; node && range.parsed && node->sourceDelimiter() == character;) {
        const SourceSpan own = sourceSpan(node);
        if (!own.parsed || (opening ? own.start != range.start : own.end != range.end)) {
            break;
        }
        taken += node->kind() == MarkupKind::strong ? 2 : 1;
        node = node->childCount() == 0 ? nullptr : node->child(opening ? 0 : node->childCount() - 1).get();
    }
    return taken;
}

/// The number of columns from `start` to `end` on one line, or zero.
int64_t columnsOnLine(const SourcePlace& start, const SourcePlace& end) {
    return start.line == end.line && start.column < end.column ? end.column - start.column : 0;
}

/// How many of a character at each end of a run of texts are what the parser left of a delimiter
/// run of the emphasis beside it, unescaped in the source: the witness that, printed so again,
/// they keep the run the length it was read with.
struct LeftoverDelimiters {
    std::size_t leading = 0;
    std::size_t trailing = 0;
};

/// The leftover delimiters of the run of texts `run`, the children of `parent` from `index` up to
/// `end`. The parser gives a text left of a run the run's whole range, and each emphasis that a run
/// opens (closes) begins (ends) where the run does.
LeftoverDelimiters leftoverDelimiters(const RawMarkup& parent, int64_t index, int64_t end, std::string_view run) {
    const auto sourceEmphasis = [&](int64_t at, char edge) -> const RawMarkup* {
        if (at < 0 || at >= parent.childCount() || (edge != '*' && edge != '_')) return nullptr;
        const RawMarkup* const node = parent.child(at).get();
        return isEmphasisKind(node->kind()) && node->sourceDelimiter() == edge ? node : nullptr;
    };
    const RawMarkup* const closed = run.empty() ? nullptr : sourceEmphasis(index - 1, run.front());
    const RawMarkup* const opened = run.empty() ? nullptr : sourceEmphasis(end, run.back());
    if (!closed && !opened) {
        return {};
    }
    const auto countAtEdge = [&](bool front) {
        const char c = front ? run.front() : run.back();
        const std::size_t other = front ? run.find_first_not_of(c) : run.find_last_not_of(c);
        return other == std::string_view::npos ? run.size() : front ? other : run.size() - 1 - other;
    };
    const SourceSpan first = sourceSpan(parent.child(index).get());
    const SourceSpan last = sourceSpan(parent.child(end - 1).get());
    const SourceSpan before = sourceSpan(closed);
    const SourceSpan after = sourceSpan(opened);
    int64_t leading = first.parsed && before.parsed ? columnsOnLine(first.start, before.end) : 0;
    int64_t trailing = last.parsed && after.parsed ? columnsOnLine(after.start, last.end) : 0;
    if (leading > 0) leading -= delimitersTakenFromRun(*closed, run.front(), false);
    if (trailing > 0) trailing -= delimitersTakenFromRun(*opened, run.back(), true);
    // A run that closes the emphasis before the text and opens the one after it is one: what is
    // left of it is all the text.
    if (leading != 0 && trailing != 0 && end == index + 1 && first.start == after.start && last.end == before.end) {
        const int64_t left = leading - delimitersTakenFromRun(*opened, run.back(), true);
        const std::size_t all = left > 0 && static_cast<std::size_t>(left) == run.size() ? run.size() : 0;
        return {all, 0};
    }
    const auto clamp = [](int64_t count, std::size_t most) {
        return count > 0 ? std::min(static_cast<std::size_t>(count), most) : std::size_t{0};
    };
    LeftoverDelimiters leftover{clamp(leading, countAtEdge(true)), clamp(trailing, countAtEdge(false))};
    if (leftover.leading + leftover.trailing > run.size()) leftover.trailing = run.size() - leftover.leading;
    return leftover;
}

/// The node's one child, or null.
const RawMarkup* onlyChild(const RawMarkup& node) { return node.childCount() == 1 ? node.child(0).get() : nullptr; }

/// Whether the node is a text that the parser's emphasis rules see as word characters at both
/// ends once printed.
bool isWordText(const RawMarkup* node) {
    if (!node || node->kind() != MarkupKind::text) {
        return false;
    }
    const std::string_view text = formatting::rawText(*node);
    return !text.empty() && printedClassAtStart(text) == DelimiterNeighbour::other &&
           printedClassAtEnd(text) == DelimiterNeighbour::other;
}

/// Whether the parent's child at `index`, in the given direction, begins or ends the block, is a
/// break, or is a text whose printed character there is white space or punctuation: no word
/// character beside a delimiter run there.
bool noWordAt(const RawMarkup& parent, int64_t index, int64_t direction) {
    const RawMarkup* const node = index >= 0 && index < parent.childCount() ? parent.child(index).get() : nullptr;
    if (!node) {
        return parent.kind() == MarkupKind::paragraph || parent.kind() == MarkupKind::heading;
    }
    if (node->kind() == MarkupKind::softBreak || node->kind() == MarkupKind::lineBreak) {
        return true;
    }
    const std::string_view text = node->kind() == MarkupKind::text ? formatting::rawText(*node) : "";
    return !text.empty() &&
           (direction < 0 ? printedClassAtEnd(text) : printedClassAtStart(text)) != DelimiterNeighbour::other;
}

/// Whether the leftover delimiters of the run of texts `run` (the parent's children from `index`
/// up to `end`), escaped, read back as the tree all the same. So they do where the emphasis beside
/// them holds a word and nothing else and each of its delimiter runs, as read and as printed, can
/// only open or only close: no word character stands outside them. The escaped characters then
/// only shorten a run that nothing else could pair with.
[[gnu::noinline]] bool escapedLeftoverReadsAlike(const RawMarkup& parent, int64_t index, int64_t end,
                                                 std::string_view run, const LeftoverDelimiters& leftover) {
    if (leftover.trailing > 0) {
        const std::string_view before = run.substr(0, run.size() - leftover.trailing);
        const bool opensAfterNoWord =
            before.empty() ? noWordAt(parent, index - 1, -1) : printedClassAtEnd(before) != DelimiterNeighbour::other;
        if (!opensAfterNoWord || !isWordText(onlyChild(*parent.child(end))) || !noWordAt(parent, end + 1, 1)) {
            return false;
        }
    }
    if (leftover.leading > 0) {
        const std::string_view after = run.substr(leftover.leading);
        const bool closesBeforeNoWord =
            after.empty() ? noWordAt(parent, end, 1) : printedClassAtStart(after) != DelimiterNeighbour::other;
        if (!closesBeforeNoWord || !isWordText(onlyChild(*parent.child(index - 1))) ||
            !noWordAt(parent, index - 2, -1)) {
            return false;
        }
    }
    return true;
}

/// Whether the text holds nothing but ASCII letters and digits, and spaces where `spaces` says so.
bool isPlain(std::string_view text, bool spaces) {
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (spaces && c == ' ');
    });
}

/// A word held by emphases that one pair of delimiter runs makes, and how many delimiters each of
/// those runs has.
struct RunPairedWord {
    std::string_view word;
    std::size_t delimiters = 0;
};

/// The word of letters and digits that the emphasis holds, read from runs of `c`, through strong
/// emphases each the only child of the one around it: the nesting that a run opening only and one
/// closing only, of equal length, make. Nothing for any other emphasis.
std::optional<RunPairedWord> runPairedWord(const RawMarkup& emphasis, char c) {
    std::size_t delimiters = 0;
    for (const RawMarkup* node = &emphasis;;) {
        const bool paired = node == &emphasis ? isEmphasisKind(node->kind()) : node->kind() == MarkupKind::strong;
        if (!paired || node->sourceDelimiter() != c || node->childCount() != 1) {
            return std::nullopt;
        }
        delimiters += node->kind() == MarkupKind::strong ? 2 : 1;
        node = node->child(0).get();
        if (node->kind() == MarkupKind::text) {
            const std::string_view word = formatting::rawText(*node);
            return !word.empty() && isPlain(word, false) ? std::optional(RunPairedWord{word, delimiters})
                                                         : std::nullopt;
        }
    }
}

/// Whether `printed` shows the emphasis of `paired`, closed at `closingEnd` and followed by what was
/// printed after it, as one run of `c` that can only open, the word as it is, and one run that can
/// only close: the closing run then pairs with the opening one alone, whatever stands around them.
bool printedAsOnePair(std::string_view printed, std::size_t closingEnd, const RunPairedWord& paired, char c) {
    const std::size_t runs = paired.delimiters;
    const std::size_t length = 2 * runs + paired.word.size();
    if (closingEnd < length || closingEnd >= printed.size()) {
        return false;
    }
    const std::size_t start = closingEnd - length;
    const std::string_view shown = printed.substr(start, length);
    if (shown.substr(0, runs).find_first_not_of(c) != std::string_view::npos ||
        shown.substr(runs, paired.word.size()) != paired.word ||
        shown.substr(runs + paired.word.size()).find_first_not_of(c) != std::string_view::npos) {
        return false;
    }
    const std::string_view before = printed.substr(0, start);
    const char after = printed[closingEnd];
    const bool opensOnly =
        before.empty() || (before.back() != c && before.back() != '\\' &&
                           formatting::neighbourBeforeDelimiterRun(before) != DelimiterNeighbour::other);
    const bool closesOnly = after != c && after != '~' &&
                            formatting::neighbourAtStart(printed.substr(closingEnd)) == DelimiterNeighbour::punctuation;
    return opensOnly && closesOnly;
}

}  // namespace

bool MarkupFormatter::readsBack(const Markup& block, const State& saved) const {
    // The block's lines without their line prefix, lazy ones as they are. Begun after a task box,
    // they are read in a task item of their own.
    const bool afterTaskBox = !saved.atLineStart && saved.queuedNewlines == 0;
    const std::string& prefix = linePrefixOf(block);
    const std::string_view printed = std::string_view(result()).substr(saved.resultBytes);
    std::string lines = afterTaskBox ? "- [ ] " : "";
    lines.reserve(lines.size() + printed.size());
    bool begun = false;
    for (std::size_t start = 0; start <= printed.size();) {
        std::size_t end = printed.find('\n', start);
        end = end == std::string_view::npos ? printed.size() : end;
        std::string_view line = printed.substr(start, end - start);
        if (!prefix.empty() && line.starts_with(prefix)) line.remove_prefix(prefix.size());
        if (begun || !line.empty()) {
            if (afterTaskBox && begun) lines += "  ";
            begun = true;
            lines += line;
            lines += '\n';
        }
        start = end + 1;
    }
    // One line of plain words and emphasis delimiters is read here, as the parser would read it.
    if (!afterTaskBox && !readBackThroughParser_ && lines.find('\n') == lines.size() - 1) {
        if (const std::optional<std::string> outline =
                formatting::plainEmphasisOutline(std::string_view(lines).substr(0, lines.size() - 1))) {
            return *outline == inlineOutline(*block.raw().markup);
        }
    }
    const Document back = Document::parsing(lines);
    const RawMarkup* container = back.raw().markup.get();
    if (afterTaskBox) {
        container = container->childCount() == 1 ? container->child(0).get() : nullptr;
        container = container && container->childCount() == 1 ? container->child(0).get() : nullptr;
    }
    return container && container->childCount() == 1 && container->child(0)->kind() == MarkupKind::paragraph &&
           inlineOutline(*container->child(0)) == inlineOutline(*block.raw().markup);
}

bool MarkupFormatter::reprintWithWitness(const Markup& block, const Pending& pending) {
    // The witness writes the characters beside its delimiters as its source had them; where that
    // does not read back (what else it escapes flanks them otherwise), it is printed once more with
    // those characters as references.
    const bool again = pending.again == Pending::Again::withWitness && !pending.secondAttempt && separatorKept_ &&
                       !readsBack(block, pending.saved);
    if (pending.again == Pending::Again::withWitness && !again) {
        witnessMarkers_ = false;
        separatorKept_ = false;
        return false;
    }
    if (!again && (!departsFromWitness_ || !delimitersMeet_ || readsBack(block, pending.saved))) {
        return false;
    }
    separatorsAsSource_ = !again;
    separatorKept_ = false;
    const State saved = pending.saved;
    restoreState(saved);
    loneTag_.reset();
    closedEmphasisEnd_ = std::string::npos;
    closedStrikethroughEnd_ = std::string::npos;
    witnessMarkers_ = true;
    departsFromWitness_ = false;
    delimitersMeet_ = false;
    cursor_->note() = Pending{true, Pending::Again::withWitness, again, saved};
    cursor_->repeat();
    return true;
}

bool MarkupFormatter::printedWithLeftoverDelimiters(const RawMarkup& siblings, int64_t index, int64_t end,
                                                    std::string_view run, const escaping::TextContext& context,
                                                    const Markup& parent) {
    // Once the block is to be read back anyway, only a second print looks at what is left over.
    if (!witnessMarkers_ && departsFromWitness_ && delimitersMeet_) {
        return false;
    }
    const LeftoverDelimiters leftover = leftoverDelimiters(siblings, index, end, run);
    if (leftover.leading + leftover.trailing == 0) {
        return false;
    }
    if (witnessMarkers_) {
        printWithLeftoverDelimiters(run, leftover.leading, leftover.trailing, context, parent);
        return true;
    }
    // Escaped, the characters leave the delimiter run shorter than it was read, which may pair it
    // otherwise.
    if ((context.lastStarJoinsOpening && leftover.leading == 0 && leftover.trailing == 1) ||
        escapedLeftoverReadsAlike(siblings, index, end, run, leftover)) {
        return false;
    }
    // A block that holds nothing but plain words besides an emphasis that one pair of runs makes
    // and the leftover after it has no other delimiter runs: what its two printed runs can do shows
    // once the escaped leftover stands after them.
    const bool plainBlock = (siblings.kind() == MarkupKind::paragraph || siblings.kind() == MarkupKind::heading) &&
                            end == siblings.childCount() && leftover.trailing == 0 && !context.lastStarJoinsOpening &&
                            isPlain(run.substr(leftover.leading), true) &&
                            (index == 1 || (index == 2 && siblings.child(0)->kind() == MarkupKind::text &&
                                            isPlain(formatting::rawText(*siblings.child(0)), true)));
    const std::optional<RunPairedWord> paired =
        plainBlock ? runPairedWord(*siblings.child(index - 1), run.front()) : std::nullopt;
    const std::size_t closingEnd = result().size();
    if (paired) {
        printEscapedText(run, context, parent);
    }
    if (!paired || !printedAsOnePair(result(), closingEnd, *paired, run.front())) {
        departsFromWitness_ = true;
        delimitersMeet_ = true;
        watchParagraphEnd();
    }
    return paired.has_value();
}

void MarkupFormatter::printWithLeftoverDelimiters(std::string_view run, std::size_t leading, std::size_t trailing,
                                                  const escaping::TextContext& context, const Markup& parent) {
    const std::string_view middle = run.substr(leading, run.size() - leading - trailing);
    if (leading > 0) {
        print(run.substr(0, leading), parent);
    }
    if (!middle.empty()) {
        // What the context says of the run's edges holds of the middle only where no delimiter
        // stands between.
        escaping::TextContext inner = context;
        if (leading > 0) {
            inner.startsParagraph = inner.startsLinkText = inner.firstAsReference = inner.afterOpening = false;
        }
        if (trailing > 0) {
            inner.endsATXHeading = inner.endsLineInDirective = inner.beforeLink = inner.beforeAtomic = false;
            inner.lastAsReference = inner.lastStarJoinsOpening = inner.beforeClosing = inner.endsLine = false;
        }
        printEscapedText(middle, inner, parent);
    }
    if (trailing > 0) {
        print(run.substr(run.size() - trailing), parent);
    }
}

void MarkupFormatter::watchParagraphEnd() {
    if (!departsFromWitness_ || !delimitersMeet_ || heading_ || !cursor_) {
        return;
    }
    // The paragraph being printed is the nearest on the walk's path.
    for (std::size_t depth = cursor_->depth(); depth-- > 0;) {
        if (cursor_->rawAt(depth).kind() == MarkupKind::paragraph) {
            cursor_->noteAt(depth).finish = true;
            return;
        }
    }
}

}  // namespace markdown
