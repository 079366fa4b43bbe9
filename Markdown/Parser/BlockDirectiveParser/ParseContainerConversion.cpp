/*
 * Turns a tree of parse containers into a Document. Line runs are parsed as Markdown by
 * MarkupParser and their blocks spliced in, each Doxygen command becomes one node wrapping the
 * blocks of its lines, and each block directive becomes a directive node over its converted
 * children. The tree is walked depth first with an explicit stack of frames rather than recursion;
 * each frame gathers its container's converted children until the container closes. One
 * RangeTracker is shared by the whole walk: every parsed block range and every command or
 * directive range widens it, and the document node takes its total range last, after all its
 * descendants.
 */
#include "Markdown/Parser/BlockDirectiveParser/ParseContainerConversion.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Parser/BlockDirectiveParser/RangeAdjuster.h"
#include "Markdown/Parser/MarkupParser.h"

#include <string>
#include <vector>

namespace markdown::ParseContainerConversion {

namespace {

using Kind = ParseContainer::Kind;

/// The blocks of a line run's lines, measured against `adjustment` columns of indentation.
void appendLineRunBlocks(const std::vector<TrimmedLine>& lines, int64_t adjustment, RangeTracker& ranges,
                         ParseOptions options, std::vector<RawMarkupRef>& blocks) {
    // An empty run adds no blocks and never reaches the parser.
    if (lines.empty()) {
        return;
    }
    // Each line loses the leading whitespace that fits within the adjustment (a tab reaching the
    // next multiple of 4); its ranges then move right by the bytes before its text.
    std::string joined;
    std::vector<int64_t> trimmedIndentationPerLine;
    trimmedIndentationPerLine.reserve(lines.size());
    for (const TrimmedLine& line : lines) {
        const std::string_view text = line.untrimmedText();
        // Trimming starts at the parse index, so `position` counts every byte before the text that
        // is kept, including bytes before the parse index.
        std::size_t position = line.parseIndex();
        // Columns count from 0 at the parse index, so tab stops are measured from there and not
        // from the start of the input line.
        int64_t column = 0;
        while (line.isWhitespaceAt(position)) {
            // With an adjustment of 4, the line "\t  x" takes the tab from column 0 to 4, which
            // fits; the next space would reach 5, so only the tab is trimmed and `position` ends
            // at 1.
            const int64_t next = text[position] == '\t' ? (column / 4 + 1) * 4 : column + 1;
            if (next > adjustment) {
                break;
            }
            column = next;
            ++position;
        }
        // A newline goes only between lines, so line N of the joined text is lines[N - 1], which
        // is the numbering RangeAdjuster relies on.
        if (!trimmedIndentationPerLine.empty()) {
            joined += '\n';
        }
        joined += text.substr(position);
        // Stored as a byte count, the amount a column on this line must move right to land on the
        // untrimmed input again.
        trimmedIndentationPerLine.push_back(static_cast<int64_t>(position));
    }
    const TrimmedLine& first = lines.front();
    // The joined text is parsed with the first line's source, so the parsed ranges carry that
    // source.
    const Document parsed = MarkupParser::parseString(joined, first.source(), options);
    RangeAdjuster adjuster(first.lineNumber().value_or(1), ranges, std::move(trimmedIndentationPerLine));
    // Each top-level block of the parsed document has its subtree's ranges moved onto the input
    // and added to the tracker before it joins `blocks`.
    for (const RawMarkupRef& block : parsed.raw().markup->children()) {
        adjuster.visit(*block);
        blocks.push_back(block);
    }
}

/// One segment per argument piece: its input line from the first character to the end of the
/// piece, read from the piece's start.
DirectiveArgumentText argumentText(const std::vector<TrimmedLine::Lex>& pieces) {
    std::vector<DirectiveArgumentText::LineSegment> segments;
    segments.reserve(pieces.size());
    for (const TrimmedLine::Lex& piece : pieces) {
        // A piece without a range is kept as its text alone, with nothing before it.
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

// The pending command's kind chooses the node kind; only a parameter carries a payload, its name
// copied into a string. The return after the switch covers values outside the listed enumerators.
RawMarkupData commandData(const PendingDoxygenCommand& command) {
    using CommandKind = PendingDoxygenCommand::Kind;
    switch (command.kind) {
        case CommandKind::param: return RawMarkupData::DoxygenParam{std::string(command.parameterName)};
        case CommandKind::discussion: return RawMarkupData::withoutPayload(MarkupKind::doxygenDiscussion);
        case CommandKind::note: return RawMarkupData::withoutPayload(MarkupKind::doxygenNote);
        case CommandKind::abstract: return RawMarkupData::withoutPayload(MarkupKind::doxygenAbstract);
        case CommandKind::returns: return RawMarkupData::withoutPayload(MarkupKind::doxygenReturns);
    }
    return RawMarkupData::withoutPayload(MarkupKind::doxygenNote);
}

/// A container whose children are still being converted, with the nodes they gave so far.
struct Frame {
    // Index into `tree.containers`.
    std::size_t container;
    // Position in the container's child list to convert next, so a frame resumes where it stopped
    // after a nested directive closes.
    std::size_t nextChild = 0;
    // Converted nodes of the children handled so far, in order; they become the container's
    // children when it closes.
    std::vector<RawMarkupRef> children;
};

}  // namespace

Document document(const ParseContainerTree& tree, const std::optional<SourceURL>& source, ParseOptions options) {
    if (tree.root().kind != Kind::root) {
        fatalError("Tried to convert a non-root container to a `Document`");
    }
    RangeTracker ranges(source);
    std::vector<Frame> frames;
    // The walk starts at container 0 with nothing gathered.
    frames.push_back(Frame{0, 0, {}});
    RawMarkupRef document;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const ParseContainer& container = tree.containers[frame.container];
        // While children remain, one child is handled per pass; once they run out, the container
        // itself is built below.
        if (frame.nextChild < container.children.size()) {
            // The post-increment advances the cursor before a nested frame can be pushed, so the
            // child is not handled twice.
            const std::size_t childIndex = container.children[frame.nextChild++];
            const ParseContainer& child = tree.containers[childIndex];
            switch (child.kind) {
                case Kind::lineRun:
                    // A line run's indentation is judged against its enclosing container, while a
                    // command's lines below pass null and get no container to measure against.
                    appendLineRunBlocks(child.lines, child.indentationAdjustment(&container), ranges, options,
                                        frame.children);
                    break;
                case Kind::doxygenCommand: {
                    const PendingDoxygenCommand& command = *child.command();
                    // The command's range runs from its at-sign location to its end location and
                    // widens the tracker before its lines are parsed.
                    const SourceRange range(command.atLocation, command.endLocation);
                    ranges.widen(range);
                    std::vector<RawMarkupRef> blocks;
                    appendLineRunBlocks(child.lines, child.indentationAdjustment(nullptr), ranges, options, blocks);
                    frame.children.push_back(RawMarkup::create(commandData(command), range, std::move(blocks)));
                    break;
                }
                case Kind::blockDirective:
                    // Nothing may touch `frame` after this push, which is why the `continue`
                    // follows at once and the next pass reads the new top frame.
                    frames.push_back(Frame{childIndex, 0, {}});  // invalidates `frame`
                    break;
                case Kind::root: fatalError("Conversion from ParseContainer.document to RawMarkup.document failed");
            }
            continue;
        }
        // All children are converted: the container becomes a directive node, or the document node
        // for a container with no directive.
        RawMarkupRef node;
        if (const PendingBlockDirective* directive = container.directive()) {
            const SourceRange range(directive->atLocation, directive->endLocation);
            ranges.widen(range);
            // The directive node holds its name and name location, its argument pieces as argument
            // text, and the children gathered in its frame.
            node = RawMarkup::create(RawMarkupData::BlockDirective{std::string(directive->name), directive->nameLocation,
                                                                   argumentText(directive->argumentsText)},
                                     range, std::move(frame.children));
        } else {
            // Built last of all, so the tracker's total range already covers every range seen in
            // the tree.
            node = RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::document), ranges.totalRange,
                                     std::move(frame.children));
        }
        // The finished node goes to its parent frame; when no frame is left it was the outermost
        // container and becomes the document.
        frames.pop_back();
        if (frames.empty()) {
            document = std::move(node);
        } else {
            frames.back().children.push_back(std::move(node));
        }
    }
    // The document node becomes the root of the returned Document.
    return Document(MarkupData::makeRoot(std::move(document)));
}

}  // namespace markdown::ParseContainerConversion
