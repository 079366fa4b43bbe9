#include "assistant/render/MarkdownRender.h"

#include "assistant/render/MarkdownBlockRenderer.h"
#include "assistant/render/MarkdownLongTables.h"
#include "assistant/render/MarkdownSourceLines.h"

#include "Markdown/Base/Document.h"

#include <algorithm>
#include <utility>

namespace assistant {

namespace {

/// The space between two top-level blocks.
constexpr double kBlockSpacing = 10;

/// Adds a block starting on source line `line`, with the element of the block before when it is
/// equal: a long run of equal items or breaks holds one.
void push(MarkdownElement element, double spacingAbove, uint32_t line, MarkdownRender& render) {
    if (render.blocks.empty() || *render.elements.back() != element) {
        render.elements.push_back(std::make_shared<const MarkdownElement>(std::move(element)));
    }
    render.blocks.push_back({static_cast<uint32_t>(render.elements.size() - 1), static_cast<float>(spacingAbove)});
    render.lines.append(line);
}

/// A row of `list`, with the list's padding.
void pushListRow(MarkdownElement row, const StackElement& list, double spacingAbove, uint32_t line,
                 MarkdownRender& render) {
    std::get<StackElement>(row.content).padding.leading += list.padding.leading;
    push(std::move(row), spacingAbove, line, render);
}

/// The `index`th of `lines`, or the line of the block before when there are not as many.
uint32_t lineOrBefore(std::span<const uint32_t> lines, std::size_t index, const MarkdownRender& render) {
    if (index < lines.size()) {
        return lines[index];
    }
    return render.lines.lastLine();
}

/// Whether a block of this kind shows one text that may be long: a paragraph, or the plain text of a
/// table or an HTML block.
bool isText(markdown::MarkupKind kind) {
    using markdown::MarkupKind;
    return kind == MarkupKind::paragraph || kind == MarkupKind::table || kind == MarkupKind::htmlBlock;
}

/// The number of lines of `text`.
std::size_t lineCount(const StyledText& text) {
    std::size_t lines = 1;
    for (const StyledRun& run : text.runs) {
        lines += static_cast<std::size_t>(std::count(run.text.begin(), run.text.end(), '\n'));
    }
    return lines;
}

/// `text` cut at every `kPieceLines`th line feed, which goes with neither piece.
std::vector<StyledText> piecesOf(StyledText text) {
    std::vector<StyledText> pieces(1);
    std::size_t feeds = 0;
    for (StyledRun& run : text.runs) {
        std::size_t from = 0;
        for (std::size_t feed = run.text.find('\n'); feed != std::string::npos; feed = run.text.find('\n', feed + 1)) {
            if (++feeds % MarkdownRender::kPieceLines == 0) {
                pieces.back().append({run.text.substr(from, feed - from), run.intent, run.link});
                pieces.emplace_back();
                from = feed + 1;
            }
        }
        if (from == 0) {
            pieces.back().append(std::move(run));
        } else {
            pieces.back().append({run.text.substr(from), run.intent, std::move(run.link)});
        }
    }
    return pieces;
}

}  // namespace

void MarkdownRender::appendBlocksOf(MarkdownElement element, markdown::MarkupKind kind, double spacingAbove,
                                    std::span<const uint32_t> blockLines, QuoteJoins joins) {
    using markdown::MarkupKind;
    auto* stack = std::get_if<StackElement>(&element.content);
    if (stack && (kind == MarkupKind::unorderedList || kind == MarkupKind::orderedList)) {
        // The list's rows, each with the list's padding.
        for (std::size_t i = 0; i < stack->children.size(); ++i) {
            pushListRow(std::move(stack->children[i]), *stack, spacingAbove, lineOrBefore(blockLines, i, *this), *this);
            spacingAbove = stack->spacing;
        }
        return;
    }
    if (stack && kind == MarkupKind::blockQuote && stack->children.size() == 2 &&
        !stack->children[1].as<StackElement>()->children.empty()) {
        // A row of the bar and the content: a row of a part of the bar and one child each.
        const BarElement bar = *stack->children[0].as<BarElement>();
        // The row and the column without their children, which each part takes one of.
        StackElement content = std::move(std::get<StackElement>(stack->children[1].content));
        std::vector<MarkdownElement> children = std::move(content.children);
        content.children.clear();
        stack->children.clear();
        const std::size_t count = children.size();
        if (joins.above) {
            spacingAbove = content.spacing;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const bool first = i == 0 && !joins.above;
            const bool last = i + 1 == count && !joins.below;
            StackElement row = *stack;
            row.padding.top = first ? stack->padding.top : 0;
            row.padding.bottom = last ? stack->padding.bottom : 0;
            BarElement part = bar;
            part.joinsAbove = !first;
            part.extendsBelow = last ? 0 : content.spacing;
            StackElement child = content;
            child.children.push_back(std::move(children[i]));
            row.children.push_back({part});
            row.children.push_back({std::move(child)});
            push({std::move(row)}, spacingAbove, lineOrBefore(blockLines, i, *this), *this);
            spacingAbove = content.spacing;
        }
        return;
    }
    auto* text = std::get_if<TextElement>(&element.content);
    if (text && isText(kind) && lineCount(text->text) > kLongTextLines) {
        // A long text a piece of its lines at a time, the pieces one below the other as the lines are.
        std::vector<StyledText> pieces = piecesOf(std::move(text->text));
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            TextElement piece = *text;
            piece.text = std::move(pieces[i]);
            push({std::move(piece)}, i == 0 ? spacingAbove : 0, lineOrBefore(blockLines, i, *this), *this);
        }
        return;
    }
    push(std::move(element), spacingAbove, lineOrBefore(blockLines, 0, *this), *this);
}

namespace {

/// A part of an answer parsed; long tables are read a batch of rows at a time, and the part is
/// parsed without them.
struct ParsedPart {
    std::optional<MarkdownLongTables::Reduction> reduction;
    markdown::Document document;

    explicit ParsedPart(std::string_view text)
        : reduction(MarkdownLongTables::reduce(text)),
          document(reduction ? std::move(reduction->document) : markdown::Document::parsing(text)) {}
};

/// Where the line that starts at `start` of `text` ends, as the parser reads lines: at a line feed or
/// a carriage return; none at the text's end.
std::size_t lineEnd(std::string_view text, std::size_t start) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t carriageReturn = text.substr(start, feed - start).find('\r');
    return carriageReturn == std::string_view::npos ? feed : start + carriageReturn;
}

/// The first line of `text`.
std::string_view firstLine(std::string_view text) { return text.substr(0, lineEnd(text, 0)); }

/// Whether a marker of `markerBytes` at the start of `line` opens an item: a space, a tab or the
/// line's end follows it.
bool opensItem(std::string_view line, std::size_t markerBytes) {
    return line.size() == markerBytes || line[markerBytes] == ' ' || line[markerBytes] == '\t';
}

/// The bullet of a line that starts an item of a bullet list at the line's start; none for other
/// lines, and for a line of bullets that is a thematic break.
std::optional<char> itemBullet(std::string_view line) {
    if (line.empty() || (line[0] != '-' && line[0] != '*' && line[0] != '+') || !opensItem(line, 1)) {
        return std::nullopt;
    }
    const std::size_t marks = static_cast<std::size_t>(std::count(line.begin(), line.end(), line[0]));
    const bool onlyMarks = line.find_first_not_of(std::string{line[0], ' ', '\t'}) == std::string_view::npos;
    const bool thematicBreak = line[0] != '+' && onlyMarks && marks >= 3;
    return thematicBreak ? std::nullopt : std::optional(line[0]);
}

/// Whether a line starts an item of an ordered list at the line's start: one to nine digits, then
/// a period or a closing parenthesis.
bool startsOrderedItem(std::string_view line) {
    const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
    return digits > 0 && digits <= 9 && digits < line.size() && (line[digits] == '.' || line[digits] == ')') &&
           opensItem(line, digits + 1);
}

/// Whether a line is one of bullets, dashes or underscores only: a thematic break or a setext underline.
bool isRule(std::string_view line) {
    return !line.empty() && (line[0] == '-' || line[0] == '*' || line[0] == '_' || line[0] == '=') &&
           line.find_first_not_of(std::string{line[0], ' ', '\t', '\r'}) == std::string_view::npos;
}

/// The line of `text` from `location` (line and byte column from 1) on, its lines ending as the
/// parser ends them: at a line feed, a carriage return or both. Empty past the text's end.
std::string_view lineFrom(std::string_view text, int64_t line, int64_t column) {
    std::size_t offset = 0;
    for (int64_t i = 1; i < line; ++i) {
        offset = lineEnd(text, offset);
        if (offset == std::string_view::npos) {
            return {};
        }
        offset += text.substr(offset, 2) == "\r\n" ? 2 : 1;
    }
    offset += static_cast<std::size_t>(column - 1);
    return offset < text.size() ? firstLine(text.substr(offset)) : std::string_view();
}

/// The delimiter of an item of an ordered list that starts `line`: the character after its digits.
std::optional<char> orderedDelimiter(std::string_view line) {
    if (!startsOrderedItem(line)) {
        return std::nullopt;
    }
    return line[line.find_first_not_of("0123456789")];
}

/// How a part of an answer, parsed, ends before `after`, the text that follows it.
enum class PartEnd {
    /// In a block the text after it could change.
    open,
    /// In a block no line after it continues or turns into another (a paragraph, a quote or a
    /// table only after a blank line), so the text after it parses alone as it does after it.
    closed,
    /// In a list that the text after it goes on with a new item of: parsed alone, that item starts
    /// a list, of the same rows (an ordered one numbered from where the list before stopped).
    inList,
    /// In a quote, after a line of its mark alone that closed its last child, a paragraph or a quote;
    /// the text after it goes on with the quote's next child: parsed alone, that child starts a
    /// quote, of the same children.
    inQuote,
};

/// Whether `line` is a quote's mark at the line's start and nothing else.
bool isQuoteMarkAlone(std::string_view line) {
    return line.starts_with('>') && line.find_first_not_of(" \t", 1) == std::string_view::npos;
}

/// The last line of `text`, which ends with a line end.
std::string_view lastLine(std::string_view text) {
    text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
    const std::size_t start = text.find_last_of("\r\n");
    return start == std::string_view::npos ? text : text.substr(start + 1);
}

/// The byte-order mark the parser drops at the start of a text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

PartEnd partEnd(const ParsedPart& parsed, std::string_view part, std::string_view after) {
    const markdown::Document& document = parsed.document;
    const int64_t count = document.childCount();
    // Parsed alone, the text after would lose the byte-order mark it starts with; the whole keeps it.
    if (count == 0 || after.starts_with(kByteOrderMark)) {
        return PartEnd::open;
    }
    const bool blankLineAfter = part.ends_with("\n\n");
    switch (document.child(count - 1)->kind()) {
        case markdown::MarkupKind::heading:
        case markdown::MarkupKind::thematicBreak: return PartEnd::closed;
        case markdown::MarkupKind::blockQuote: {
            if (blankLineAfter) {
                return PartEnd::closed;
            }
            // After a line of the mark alone, which closes a paragraph or a quote in it, a line at
            // the start with the mark and more starts the quote's next child.
            const markdown::Markup quote = *document.child(count - 1);
            const markdown::MarkupKind lastChild =
                quote.isEmpty() ? markdown::MarkupKind::document : quote.child(quote.childCount() - 1)->kind();
            const std::string_view next = firstLine(after);
            const bool closedChild =
                lastChild == markdown::MarkupKind::paragraph || lastChild == markdown::MarkupKind::blockQuote;
            return closedChild && !part.empty() && (part.back() == '\n' || part.back() == '\r') &&
                           isQuoteMarkAlone(lastLine(part)) && next.starts_with('>') && !isQuoteMarkAlone(next)
                       ? PartEnd::inQuote
                       : PartEnd::open;
        }
        case markdown::MarkupKind::paragraph:
        case markdown::MarkupKind::table: return blankLineAfter ? PartEnd::closed : PartEnd::open;
        case markdown::MarkupKind::orderedList:
        case markdown::MarkupKind::unorderedList: {
            // A line at the start that is an item ends the items before it, whatever they hold; of
            // the same list when it has the list's bullet, or an ordered list's delimiter. After a
            // blank line, a line at the start that is no item ends the list.
            const std::string_view line = firstLine(after);
            const bool ordered = document.child(count - 1)->kind() == markdown::MarkupKind::orderedList;
            const std::optional<char> next = ordered ? orderedDelimiter(line) : itemBullet(line);
            if (!itemBullet(line) && !startsOrderedItem(line)) {
                const bool startsAtLineStart = !line.empty() && line[0] != ' ' && line[0] != '\t';
                return blankLineAfter && startsAtLineStart ? PartEnd::closed : PartEnd::open;
            }
            const std::optional<markdown::SourceRange> range = document.child(count - 1)->range();
            if (!next || !range) {
                return PartEnd::open;
            }
            const std::string_view first = lineFrom(parsed.reduction ? parsed.reduction->source : part,
                                                    range->start().line, range->start().column);
            const std::optional<char> marker =
                ordered ? orderedDelimiter(first) : (first.empty() ? std::nullopt : std::optional(first[0]));
            if (ordered) {
                // Another delimiter starts another list: parsed alone as in the whole, but not
                // looked into further.
                return marker == next ? PartEnd::inList : PartEnd::open;
            }
            return marker == next ? PartEnd::inList : PartEnd::closed;
        }
        default: return PartEnd::open;
    }
}

/// The line `node` starts on in its document's source, or `otherwise` when it has no range.
uint32_t startLine(const markdown::Markup& node, uint32_t otherwise) {
    const std::optional<markdown::SourceRange> range = node.range();
    return range ? static_cast<uint32_t>(std::max<int64_t>(1, range->start().line)) : otherwise;
}

/// Adds the blocks of a parsed part of an answer, whose first line is line `firstLine` of the answer.
/// `continuedNumber`: the number the first item of its first block takes, when that is an ordered
/// list that goes on with the list of the part before. `quoteJoins`: whether its first block is a
/// quote that goes on from the part before, and its last one a quote the part after goes on with.
/// Returns the number after the last item of its last block when that is a list.
std::optional<uint64_t> appendBlocksOfPart(const ParsedPart& part, std::string_view text, uint32_t firstLine,
                                           std::optional<uint64_t> continuedNumber,
                                           MarkdownRender::QuoteJoins quoteJoins, MarkdownRender& render) {
    const markdown::Document& document = part.document;
    const std::optional<MarkdownLongTables::Reduction>& reduction = part.reduction;
    render.topLevelBlockCount += document.childCount();
    // The lines of the part's document in the answer: after a long table, the lines of the rows it
    // was parsed without come in too.
    uint32_t linesBefore = firstLine - 1;
    const auto answerLine = [&](const markdown::Markup& node) {
        const uint32_t before = render.lines.size() > 0 ? render.lines.lastLine() : firstLine;
        return startLine(node, before - linesBefore) + linesBefore;
    };
    // A block's element at a time, and a list's a row at a time, each dropped once it is split
    // into the view's blocks: the elements of a long answer are never all whole at once.
    int64_t index = 0;
    std::optional<uint64_t> nextNumber;
    std::vector<uint32_t> blockLines;
    for (const markdown::Markup& child : document.children()) {
        const markdown::MarkupKind kind = child.kind();
        nextNumber.reset();
        if (kind == markdown::MarkupKind::unorderedList || kind == markdown::MarkupKind::orderedList) {
            const StackElement list = MarkdownBlockRenderer::listStack();
            double spacingAbove = kBlockSpacing;
            nextNumber = MarkdownBlockRenderer::listRows(
                child, index == 0 ? continuedNumber : std::nullopt,
                [&](MarkdownElement row, const markdown::Markup& item) {
                    pushListRow(std::move(row), list, spacingAbove, answerLine(item), render);
                    spacingAbove = list.spacing;
                });
        } else {
            MarkdownElement element = MarkdownBlockRenderer::view(child);
            const MarkdownLongTables::Reduction::Table* reducedTable = nullptr;
            if (reduction) {
                // A table's element is its plain text: with the rows left out put back.
                for (const MarkdownLongTables::Reduction::Table& table : reduction->tables) {
                    if (table.block == index) {
                        std::get<TextElement>(element.content).text =
                            StyledText::plain(MarkdownLongTables::tableText(child, table));
                        reducedTable = &table;
                    }
                }
            }
            // A quote's children are blocks of their own, and so are the pieces of a long text.
            const uint32_t line = answerLine(child);
            blockLines.clear();
            if (kind == markdown::MarkupKind::blockQuote) {
                for (const markdown::Markup& quoted : child.children()) {
                    blockLines.push_back(answerLine(quoted));
                }
            } else if (const auto* shown = element.as<TextElement>(); shown && isText(kind)) {
                // A paragraph's or an HTML block's lines are its source lines; a table's text has its
                // header cells a line each, then a line for each body row, which come after the
                // header and delimiter rows.
                const std::size_t lines = lineCount(shown->text);
                const std::size_t header =
                    kind == markdown::MarkupKind::table && child.childCount() > 0
                        ? static_cast<std::size_t>(child.child(0)->childCount())
                        : 0;
                for (std::size_t first = 0; lines > MarkdownRender::kLongTextLines && first < lines;
                     first += MarkdownRender::kPieceLines) {
                    const std::size_t below =
                        kind == markdown::MarkupKind::table ? (first < header ? 0 : 2 + first - header) : first;
                    blockLines.push_back(line + static_cast<uint32_t>(below));
                }
            }
            const bool last = index + 1 == document.childCount();
            render.appendBlocksOf(std::move(element), kind, kBlockSpacing,
                                  blockLines.empty() ? std::span(&line, 1) : std::span<const uint32_t>(blockLines),
                                  {index == 0 && quoteJoins.above, last && quoteJoins.below});
            if (reducedTable) {
                linesBefore += static_cast<uint32_t>(reducedTable->linesLeftOut);
            }
        }
        ++index;
    }
    // The footnote lines against the source the document was parsed from: their line numbers
    // tell which of them its blocks show. They are paragraphs of a kind, shown last.
    for (MarkdownElement& line : MarkdownBlockRenderer::footnoteLines(document, reduction ? reduction->source : text)) {
        render.appendBlocksOf(std::move(line), markdown::MarkupKind::paragraph, kBlockSpacing);
    }
    return nextNumber;
}

/// The places after a part's size that are tried as its end before the rest of the answer is parsed
/// whole.
constexpr int kPartEndsTried = 4;

/// The next start of a line after `from` in `text`, within `distance`, where a part may end: after a
/// blank line, a heading or a rule, or before an item of a list; none when there is none.
std::optional<std::size_t> nextPartEnd(std::string_view text, std::size_t from, std::size_t distance) {
    const std::size_t limit = std::min(text.size(), from + distance);
    std::size_t lineStart = text.rfind('\n', from == 0 ? 0 : from - 1);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    while (lineStart < limit) {
        const std::size_t next = text.find('\n', lineStart);
        if (next == std::string_view::npos || next + 1 >= text.size()) {
            return std::nullopt;
        }
        const std::string_view line = text.substr(lineStart, next - lineStart);
        const std::size_t end = next + 1;
        const std::string_view nextLine = firstLine(text.substr(end));
        if (end > from && (line.empty() || line[0] == '#' || isRule(line) || itemBullet(nextLine) ||
                           startsOrderedItem(nextLine) || (isQuoteMarkAlone(line) && nextLine.starts_with('>')))) {
            return end;
        }
        lineStart = end;
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const MarkdownRender> MarkdownRender::of(std::string_view source, std::size_t partBytes) {
    auto render = std::make_shared<MarkdownRender>();
    // A long answer is parsed a part at a time, each part's tree dropped once its blocks are made,
    // where a part ends in a block nothing after it changes, or between the items of a bullet list.
    // Not an answer that defines link references or footnotes, which blocks anywhere in it may use.
    const bool inParts = source.find("]:") == std::string_view::npos;
    // Each block stands on a line of its own at least: room for as many as there are lines, of which
    // what is not used is never touched, so a long list's blocks are not copied as they grow.
    render->blocks.reserve(static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 2);
    std::string_view rest = source;
    bool continuesList = false;
    bool continuesQuote = false;
    // The number the next item of the list the part before ended in takes.
    std::optional<uint64_t> nextNumber;
    // The line of the answer the part starts on.
    uint32_t firstLine = 1;
    while (!rest.empty()) {
        std::optional<ParsedPart> parsed;
        std::size_t length = rest.size();
        PartEnd ending = PartEnd::open;
        std::size_t end = partBytes;
        for (int tried = 0; inParts && rest.size() > partBytes && tried < kPartEndsTried && !parsed; ++tried) {
            const std::optional<std::size_t> candidate = nextPartEnd(rest, end, partBytes);
            if (!candidate) {
                break;
            }
            end = *candidate;
            ParsedPart part(rest.substr(0, end));
            ending = partEnd(part, rest.substr(0, end), rest.substr(end));
            if (ending != PartEnd::open) {
                parsed.emplace(std::move(part));
                length = end;
            }
        }
        if (!parsed) {
            parsed.emplace(rest);
        }
        const std::size_t first = render->blocks.size();
        const bool endsInQuote = ending == PartEnd::inQuote && length < rest.size();
        nextNumber = appendBlocksOfPart(*parsed, rest.substr(0, length), firstLine,
                                        continuesList ? nextNumber : std::nullopt, {continuesQuote, endsInQuote},
                                        *render);
        if (continuesList && first < render->blocks.size()) {
            // The list of the part before goes on: its rows are one list's.
            render->blocks[first].spacingAbove = static_cast<float>(MarkdownBlockRenderer::listStack().spacing);
        }
        if ((continuesList || continuesQuote) && first < render->blocks.size()) {
            --render->topLevelBlockCount;
        }
        continuesList = ending == PartEnd::inList && length < rest.size();
        continuesQuote = endsInQuote;
        firstLine += parsedLineAt(rest.substr(0, length), length) - 1;
        rest.remove_prefix(length);
    }
    MarkdownBlockShapes shapes;
    for (std::size_t i = 0; i < render->blocks.size(); ++i) {
        Block& block = render->blocks[i];
        // A run of equal blocks has one shape.
        const bool likeBefore = i > 0 && render->blocks[i - 1].element == block.element;
        block.shape = likeBefore ? render->blocks[i - 1].shape : shapes.add(*render->elementOf(i), i);
    }
    render->shapes = std::move(shapes).take();
    std::vector<uint32_t> runShapes;
    for (std::size_t first = 0; first < render->blocks.size(); first += kShapeRun) {
        const std::size_t last = std::min(render->blocks.size(), first + kShapeRun);
        ShapeRun& run = render->shapeRuns.emplace_back();
        runShapes.clear();
        for (std::size_t i = first; i < last; ++i) {
            run.spacing += i == 0 ? 0 : render->blocks[i].spacingAbove;
            runShapes.push_back(render->blocks[i].shape);
        }
        std::sort(runShapes.begin(), runShapes.end());
        for (const uint32_t shape : runShapes) {
            if (run.shapeCounts.empty() || run.shapeCounts.back().first != shape) {
                run.shapeCounts.emplace_back(shape, 0);
            }
            ++run.shapeCounts.back().second;
        }
    }
    return render;
}

std::shared_ptr<const MarkdownRender> MarkdownRender::sharingBlocksOf(
    std::shared_ptr<const MarkdownRender> render, const std::shared_ptr<const MarkdownRender>& previous) {
    if (!render || !previous) {
        return render;
    }
    std::shared_ptr<MarkdownRender> shared;
    const std::size_t common = std::min(render->blocks.size(), previous->blocks.size());
    for (std::size_t i = 0; i < common; ++i) {
        // A run of equal blocks has one element: it takes the equal one `previous` has at the first
        // of its blocks where it has one.
        const uint32_t index = render->blocks[i].element;
        const auto& element = render->elements[index];
        const auto& before = previous->elementOf(i);
        if (element == before || (shared && shared->elements[index] != element) || *element != *before) {
            continue;
        }
        if (!shared) {
            shared = std::make_shared<MarkdownRender>(*render);
        }
        shared->elements[index] = before;
    }
    return shared ? shared : render;
}

}  // namespace assistant
