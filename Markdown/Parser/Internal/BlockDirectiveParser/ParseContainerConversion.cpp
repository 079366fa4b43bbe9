#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainerConversion.h"

#include "Markdown/Base/Internal/RawMarkupArena.h"
#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/RangeAdjuster.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace markdown::ParseContainerConversion {

namespace {

using Kind = ParseContainer::Kind;

/// The text of a line run's lines, parsed, with ranges in input terms: each line loses the leading
/// whitespace that fits within `adjustment` columns (a tab reaching the next multiple of 4), and
/// its ranges move right by the bytes before its text.
RawMarkupRef parseLineRun(const LineSequence& lines, int64_t adjustment, RangeAdjuster& adjuster,
                          MarkupParser::TextSequenceParser& parser) {
    const TrimmedLine& first = lines.front();
    // A whole first line followed by whole lines, all of them ended by line feeds and none losing
    // anything at its front: the run is the span of input they cover, read where it stands.
    if (adjustment == 0 && first.parseIndex() == 0 && !lines.hasSecondHandedOverLine() &&
        lines.wholeLinesJoinedByLineFeeds()) {
        const std::string_view firstText = first.untrimmedText();
        const std::string_view wholeLines = lines.wholeLinesText();
        const bool followsFirst =
            lines.size() == 1 || (wholeLines.data() == firstText.data() + firstText.size() + 1 &&
                                  firstText.data()[firstText.size()] == '\n' && first.lineNumber() &&
                                  lines.firstWholeLineNumber() == *first.lineNumber() + 1);
        if (followsFirst) {
            const std::string_view runText =
                lines.size() == 1
                    ? firstText
                    : std::string_view(firstText.data(), static_cast<std::size_t>(
                                                             wholeLines.data() + wholeLines.size() - firstText.data()));
            RawMarkupRef parsed = parser.parse(runText);
            adjuster.moveTo(first.lineNumber().value_or(1), static_cast<int64_t>(lines.size()), {});
            for (const RawMarkupRef& block : parsed->children()) {
                adjuster.visit(*block);
            }
            return parsed;
        }
    }
    // Where each line's text starts. Nothing is allocated for lines that lose nothing: large blocks
    // freed after the parse would make the allocator sweep what the parser freed.
    const auto textStart = [adjustment](const TrimmedLine& line) {
        std::size_t position = line.parseIndex();
        int64_t column = 0;
        while (line.isWhitespaceAt(position)) {
            const int64_t next = TrimmedLine::nextColumn(line.untrimmedText()[position], column);
            if (next > adjustment) {
                break;
            }
            column = next;
            ++position;
        }
        return position;
    };
    std::vector<int64_t> trimmedIndentationPerLine;
    // Input lines that follow each other after a line feed, with nothing removed, are parsed where
    // they stand.
    bool inPlace = true;
    std::string_view previous;
    int64_t lineCount = 0;
    // Filled only once a line is not the input line after the one before it.
    std::vector<int64_t> inputLinePerLine;
    std::optional<int64_t> previousNumber;
    for (const TrimmedLine& line : lines) {
        const std::string_view text = line.untrimmedText();
        const std::size_t start = textStart(line);
        if (start != 0) {
            trimmedIndentationPerLine.resize(static_cast<std::size_t>(lineCount), 0);
            trimmedIndentationPerLine.push_back(static_cast<int64_t>(start));
        }
        const std::optional<int64_t>& number = line.lineNumber();
        if (number && previousNumber && (*number != *previousNumber + 1 || !inputLinePerLine.empty())) {
            if (inputLinePerLine.empty()) {
                for (int64_t earlier = 0; earlier < lineCount; ++earlier) {
                    inputLinePerLine.push_back(*previousNumber - (lineCount - 1) + earlier);
                }
            }
            inputLinePerLine.push_back(*number);
        }
        previousNumber = number;
        inPlace = inPlace && start == 0 &&
                  (lineCount == 0 ||
                   (text.data() == previous.data() + previous.size() + 1 && previous.data()[previous.size()] == '\n'));
        previous = text;
        ++lineCount;
    }
    std::string joined;
    std::string_view runText;
    if (inPlace) {
        runText = std::string_view(
            first.untrimmedText().data(),
            static_cast<std::size_t>(previous.data() + previous.size() - first.untrimmedText().data()));
    } else {
        bool firstLine = true;
        for (const TrimmedLine& line : lines) {
            if (!firstLine) {
                joined += '\n';
            }
            firstLine = false;
            joined += line.untrimmedText().substr(textStart(line));
        }
        runText = joined;
    }
    RawMarkupRef parsed = parser.parse(runText);
    adjuster.moveTo(first.lineNumber().value_or(1), lineCount, std::move(trimmedIndentationPerLine),
                    std::move(inputLinePerLine));
    for (const RawMarkupRef& block : parsed->children()) {
        adjuster.visit(*block);
    }
    return parsed;
}

/// Appends the blocks of a line run to `blocks`: nodes of the parser's arena, which keeps them.
void appendLineRunBlocks(const LineSequence& lines, int64_t adjustment, RangeAdjuster& adjuster,
                         MarkupParser::TextSequenceParser& parser, std::vector<RawMarkup*>& blocks) {
    const RawMarkupRef parsed = parseLineRun(lines, adjustment, adjuster, parser);
    for (const RawMarkupRef& block : parsed->children()) {
        blocks.push_back(block.get());
    }
}

/// One segment per argument piece: its input line from the first character to the end of the
/// piece, read from the piece's start.
DirectiveArgumentText argumentText(const std::vector<TrimmedLine::Lex>& pieces) {
    std::vector<DirectiveArgumentText::LineSegment> segments;
    segments.reserve(pieces.size());
    for (const TrimmedLine::Lex& piece : pieces) {
        if (!piece.range) {
            segments.emplace_back(std::string(piece.text), 0);
            continue;
        }
        // The piece views its line's text, which starts column - 1 bytes before it.
        const auto before = static_cast<std::size_t>(piece.range->start().column - 1);
        const std::string_view line(piece.text.data() - before, before + piece.text.size());
        segments.emplace_back(std::string(line), before, piece.range);
    }
    return DirectiveArgumentText(std::move(segments));
}

/// A node in `arena` of the kind of `payload`, over `children`, with the range `range`.
template <class P>
RawMarkup* arenaNode(RawMarkupArena& arena, const SourceRange& range, std::span<RawMarkup* const> children,
                     P&& payload) {
    RawMarkup* node = arena.createNode<std::remove_cvref_t<P>>(
        RawMarkupData::kindOf<std::remove_cvref_t<P>>(), nullptr, children,
        [&payload](void* storage) { new (storage) std::remove_cvref_t<P>(std::forward<P>(payload)); });
    node->setParsedRange(range);
    return node;
}

RawMarkup* commandNode(RawMarkupArena& arena, const PendingDoxygenCommand& command, const SourceRange& range,
                       std::span<RawMarkup* const> children) {
    using CommandKind = PendingDoxygenCommand::Kind;
    switch (command.kind) {
        case CommandKind::param:
            return arenaNode(arena, range, children, RawMarkupData::DoxygenParam{std::string(command.parameterName)});
        case CommandKind::discussion:
            return arenaNode(arena, range, children, RawMarkupData::Empty<MarkupKind::doxygenDiscussion>{});
        case CommandKind::note:
            return arenaNode(arena, range, children, RawMarkupData::Empty<MarkupKind::doxygenNote>{});
        case CommandKind::abstract:
            return arenaNode(arena, range, children, RawMarkupData::Empty<MarkupKind::doxygenAbstract>{});
        case CommandKind::returns:
            return arenaNode(arena, range, children, RawMarkupData::Empty<MarkupKind::doxygenReturns>{});
    }
    return arenaNode(arena, range, children, RawMarkupData::Empty<MarkupKind::doxygenNote>{});
}

/// A container whose children are still being converted, and where the nodes they give begin on
/// the conversion's one stack of finished nodes.
struct Frame {
    std::size_t container;
    /// The next child to convert, ParseContainer::kNone after the last.
    std::size_t nextChild = ParseContainer::kNone;
    std::size_t firstChild = 0;
};

}  // namespace

Document plainDocument(std::string_view text, const std::optional<SourceURL>& source, ParseOptions options) {
    // Nothing moves, and every node lies within its block: the blocks' ranges are the widest.
    return MarkupParser::parseStringRangedOverBlocks(text, source, options);
}

Document document(const ParseContainerTree& tree, const std::optional<SourceURL>& source, ParseOptions options) {
    if (tree.root().kind != Kind::root) {
        fatalError("Tried to convert a non-root container to a `Document`");
    }
    RangeTracker ranges(source);
    // Every run is parsed with the parse's source (which each of its lines carries) by one parser.
    MarkupParser::TextSequenceParser parser(source, options);
    RangeAdjuster adjuster(ranges);
    const ParseContainer& root = tree.root();
    if (root.firstChild != ParseContainer::kNone && root.firstChild == root.lastChild &&
        tree.containers[root.firstChild].kind == Kind::lineRun) {
        // Ordinary Markdown only: the run's own document is the result.
        RawMarkupRef document = parseLineRun(tree.containers[root.firstChild].lines(), 0, adjuster, parser);
        document->setParsedRange(ranges.totalRange);
        return Document(MarkupData::makeRoot(std::move(document)));
    }
    // Directives, commands and the document are built in the arena of the runs' blocks, so that the
    // whole tree is released at once.
    RawMarkupArena& arena = parser.arena();
    std::vector<Frame> frames;
    frames.push_back(Frame{0, root.firstChild, 0});
    // Converted nodes whose parent is still open, in document order.
    std::vector<RawMarkup*> finished;
    RawMarkup* document = nullptr;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const ParseContainer& container = tree.containers[frame.container];
        if (frame.nextChild != ParseContainer::kNone) {
            const std::size_t childIndex = frame.nextChild;
            const ParseContainer& child = tree.containers[childIndex];
            frame.nextChild = child.nextSibling;
            switch (child.kind) {
                case Kind::lineRun:
                    appendLineRunBlocks(child.lines(), child.indentationAdjustment(&container), adjuster, parser,
                                        finished);
                    break;
                case Kind::doxygenCommand: {
                    const PendingDoxygenCommand& command = *child.command();
                    const SourceRange range(command.atLocation, command.endLocation);
                    ranges.widen(range);
                    const std::size_t first = finished.size();
                    appendLineRunBlocks(child.lines(), child.indentationAdjustment(nullptr), adjuster, parser,
                                        finished);
                    RawMarkup* node = commandNode(arena, command, range, std::span(finished).subspan(first));
                    finished.resize(first);
                    finished.push_back(node);
                    break;
                }
                case Kind::blockDirective:
                    frames.push_back(Frame{childIndex, child.firstChild, finished.size()});  // invalidates `frame`
                    break;
                case Kind::root: fatalError("Conversion from ParseContainer.document to RawMarkup.document failed");
            }
            continue;
        }
        RawMarkup* node = nullptr;
        const std::span<RawMarkup* const> children = std::span(finished).subspan(frame.firstChild);
        if (const PendingBlockDirective* directive = container.directive()) {
            const SourceRange range(directive->atLocation, directive->endLocation);
            ranges.widen(range);
            node = arenaNode(arena, range, children,
                             RawMarkupData::BlockDirective{std::string(directive->name), directive->nameLocation,
                                                           argumentText(directive->argumentsText)});
        } else {
            node = arenaNode(arena, ranges.totalRange, children, RawMarkupData::Empty<MarkupKind::document>{});
        }
        finished.resize(frame.firstChild);
        frames.pop_back();
        if (frames.empty()) {
            document = node;
        } else {
            finished.push_back(node);
        }
    }
    arena.retain();
    return Document(MarkupData::makeRoot(RawMarkupRef::adopting(document)));
}

}  // namespace markdown::ParseContainerConversion
