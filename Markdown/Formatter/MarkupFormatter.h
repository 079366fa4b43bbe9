// Printing a document tree back to Markdown text.
#pragma once

#include "Markdown/Base/MarkupCursor.h"
#include "Markdown/Formatter/LinePrinter.h"
#include "Markdown/Formatter/MarkupFormatterOptions.h"
#include "Markdown/Visitor/MarkupWalker.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace markdown {

namespace escaping {
struct TextContext;
}

/// A walker that prints each node it visits as Markdown, under its options. A visit never writes a
/// newline itself: it asks for newlines, and the next print writes them, each followed by the line
/// prefix (quote markers, list indentation, directive indentation, the custom prefix) of what is
/// printed after it. The walk goes through a cursor, so trees of any depth print without recursion.
///
/// A value: a copy takes the options, the output and what is known of it, and has memory of its own
/// for its walks.
class MarkupFormatter final : public MarkupWalker<MarkupFormatter>, private LinePrinter::Prefixes {
    /// The memory of the walks: each formatter has its own, which a copy or a move does not take.
    struct WalkMemory {
        WalkMemory() = default;
        WalkMemory(const WalkMemory&) : WalkMemory() {}
        WalkMemory& operator=(const WalkMemory&) { return *this; }
        ~WalkMemory() = default;

        /// The node values the walk makes, which may be kept in the members below while it lasts.
        BlockPool values;
        /// The walk's path: its first frames lie in the formatter itself, and the outermost walk
        /// gives back what it took.
        alignas(std::max_align_t) std::byte pathBuffer[2048];
        std::pmr::monotonic_buffer_resource path{pathBuffer, sizeof pathBuffer, std::pmr::new_delete_resource()};
    };
    /// It comes first, so it goes last.
    WalkMemory memory_;

public:
    using Options = MarkupFormatterOptions;

    /// Counters of the output so far; lengths are user-perceived characters.
    using State = LinePrinter::State;

    explicit MarkupFormatter(const Options& formattingOptions = Options::defaultOptions());

    Options formattingOptions;
    const std::string& result() const { return printer_.result(); }
    /// The output, taken out of the formatter, which is left empty.
    std::string takeResult() { return printer_.takeResult(); }
    const State& state() const { return printer_.state(); }
    /// Has every printed block that is read back read by the parser, also where the formatter reads
    /// it alone (for comparing the two).
    void readBackThroughParser() { readBackThroughParser_ = true; }

    void visit(const Markup& node) override;
    /// Custom blocks print their children, custom inlines their text.
    void defaultVisit(const Markup& node) override;

    void visitDocument(const Document& node) override;
    void visitParagraph(const Paragraph& node) override;
    void visitHeading(const Heading& node) override;
    void visitCodeBlock(const CodeBlock& node) override;
    void visitHTMLBlock(const HTMLBlock& node) override;
    void visitThematicBreak(const ThematicBreak& node) override;
    void visitBlockQuote(const BlockQuote& node) override;
    void visitUnorderedList(const UnorderedList& node) override;
    void visitOrderedList(const OrderedList& node) override;
    void visitListItem(const ListItem& node) override;
    void visitBlockDirective(const BlockDirective& node) override;
    void visitDoxygenDiscussion(const DoxygenDiscussion& node) override;
    void visitDoxygenNote(const DoxygenNote& node) override;
    void visitDoxygenAbstract(const DoxygenAbstract& node) override;
    void visitDoxygenParameter(const DoxygenParameter& node) override;
    void visitDoxygenReturns(const DoxygenReturns& node) override;

    void visitText(const Text& node) override;
    void visitEmphasis(const Emphasis& node) override;
    void visitStrong(const Strong& node) override;
    void visitStrikethrough(const Strikethrough& node) override;
    void visitInlineCode(const InlineCode& node) override;
    void visitLink(const Link& node) override;
    void visitImage(const Image& node) override;
    void visitSymbolLink(const SymbolLink& node) override;
    void visitInlineAttributes(const InlineAttributes& node) override;
    void visitInlineHTML(const InlineHTML& node) override;
    void visitLineBreak(const LineBreak& node) override;
    void visitSoftBreak(const SoftBreak& node) override;

    /// A table prints as one unit; its parts refuse to be visited alone.
    void visitTable(const Table& node) override;
    void visitTableHead(const Table::Head& node) override;
    void visitTableBody(const Table::Body& node) override;
    void visitTableRow(const Table::Row& node) override;
    void visitTableCell(const Table::Cell& node) override;

    /// The Markdown of one cell's content, formatted on its own (without the line prefix and the
    /// line limit, which a table row cannot carry).
    static std::string formatIndependently(const Table::Cell& cell, const Options& options);
    /// The same, by a formatter made with `cellOptions`, which serves every cell of a table.
    std::string formatCellContent(const Table::Cell& cell);
    /// The options a cell is formatted with: no line prefix, no line limit.
    static Options cellOptions(const Options& options);
    /// The Markdown of a table part formatted outside its table: the cell's content, a row of
    /// cells between bars, or the body's rows.
    static std::string formatTablePart(const Markup& part, const Options& options);

    /// The length of a text in user-perceived characters (extended grapheme clusters).
    static int64_t characterCount(std::string_view text) { return LinePrinter::characterCount(text); }

    /// The line prefix of what `element` prints.
    std::string linePrefix(const Markup& element) const { return linePrefixOf(element); }
    /// "n. " (or "n) ") for an item of an ordered list; nothing for other items.
    std::optional<std::string> numeralPrefix(const Markup& listItem) const;

private:
    /// What the walk keeps for a node from its enter to its exit.
    struct Pending {
        /// Why a node is entered again: to be printed a second time, on a new line (reprint), or, a
        /// paragraph or a heading, to have its inlines printed again with their source's markers.
        enum class Again : uint8_t { no, reprint, withWitness };
        /// The node's exit prints its end (finish).
        bool finish = false;
        Again again = Again::no;
        bool secondAttempt = false;
        /// The state before the node was printed (after the flags, which share its first word).
        State saved;
    };
    using Cursor = MarkupCursor<Pending>;

    /// Learns what the walk would know of the ancestors of `node` (and of `node` itself).
    void learnAncestors(const Markup& node, bool withNode);
    /// Prints the tree below `node`; with `cellContent`, the content of a table cell, each of its
    /// texts alone.
    void walk(const Markup& node, bool cellContent);
    /// The walk itself, with a cursor whose path lives in the formatter's path memory.
    void walkWith(const Markup& node, bool cellContent);
    /// The line prefix of what `element` prints, kept until the next question.
    const std::string& linePrefixOf(const Markup& element) const override;
    /// Writes into `prefix` the line prefix walked from the element up to the root.
    void writeBlockLinePrefix(const Markup& element, std::string& prefix) const;
    // The printer's operations, with this formatter giving the line prefixes.
    /// Right after an HTML block that runs on past its list item, one newline ends the item: a
    /// blank line would join the block.
    void ensurePendingNewlines(int64_t atLeast) {
        printer_.ensurePendingNewlines(result().size() == openHTMLBlockEnd_ ? std::min<int64_t>(atLeast, 1) : atLeast);
    }
    void queueNewline() { printer_.queueNewline(); }
    void addressPendingNewlines(const Markup& element) { printer_.addressPendingNewlines(element, *this); }
    void print(std::string_view text, const Markup& element) { printer_.print(text, element, *this); }
    void printWithoutPrefix(std::string_view text) { printer_.printWithoutPrefix(text); }
    /// Prints text with the line limit, if any; a heading's text is not wrapped.
    void softWrapPrint(std::string_view text, const Markup& element);
    void restoreState(const State& saved) { printer_.restoreState(saved); }
    bool endsWithSpace(std::size_t bytes) const { return printer_.endsWithSpace(bytes); }

    /// Has the children of the node being entered walked, then (with `finish`) its finish.
    void descend(bool finish = false, bool secondAttempt = false);
    /// A list of either kind: apart from a preceding sibling by a blank line unless it is nested.
    void visitList(const Markup& node);
    /// Prints the end of a node whose children were walked.
    void finish(const Markup& node, const Pending& pending);
    void finishEmphasis(const Markup& node);
    /// At the end of a paragraph's or a heading's inlines: where an emphasis took another marker
    /// than its source's beside other delimiters, and the inlines do not read back, has them
    /// printed again with the delimiter characters of their source, a witness of a form that does.
    bool reprintWithWitness(const Markup& block, const Pending& pending);
    /// Has the end of the paragraph being printed looked at once its inlines may need printing
    /// again with their source's delimiters.
    void watchParagraphEnd();
    /// Whether the inlines printed since `saved` read back as the block's.
    bool readsBack(const Markup& block, const State& saved) const;
    void finishStrikethrough(const Markup& node);
    void finishHeading(const Heading& node);
    void finishBlockDirective(const BlockDirective& node);
    /// Ends a link, an image or an attribute span, and has it printed again on a new line where
    /// its first attempt ran to the line limit or broke a line.
    void finishBracketed(const Markup& node, const Pending& pending);
    /// Prints raw text (inline HTML, attributes, a title) line by line under the line prefix.
    void printRawLines(std::string_view text, const Markup& node);
    /// Has the node the cursor stands on entered again for its second attempt.
    void reprint();
    /// Prints the parent's text at `index`: with `wholeRun`, the run of adjacent texts it begins
    /// (and nothing for a text inside a run), else that text alone.
    void printTextRun(const Markup& parent, int64_t index, bool wholeRun);
    /// For a run of texts (the children of `siblings` from `index` up to `end`) beside an emphasis:
    /// looks for what the parser left of the emphasis' delimiter runs in it, prints the run with
    /// those as they are where the block is printed with its source's delimiters, and has the block
    /// read back where their escapes may pair the runs otherwise; true where it printed the run.
    /// Few texts stand there: the look is kept out of the common text's way.
    [[gnu::noinline]] bool printedWithLeftoverDelimiters(const RawMarkup& siblings, int64_t index, int64_t end,
                                                         std::string_view run, const escaping::TextContext& context,
                                                         const Markup& parent);
    /// Prints a run of texts whose first `leading` and last `trailing` characters are what the
    /// parser left of the delimiter runs beside it: those as they are, the rest escaped.
    void printWithLeftoverDelimiters(std::string_view run, std::size_t leading, std::size_t trailing,
                                     const escaping::TextContext& context, const Markup& parent);
    /// Prints a text escaped as inline content under `context`, for `element`.
    void printEscapedText(std::string_view text, const escaping::TextContext& context, const Markup& element);
    /// Whether the emphasis or strikethrough of this kind that closed just now has punctuation
    /// before its closing delimiter, as the parser sees it.
    bool closesAfterPunctuation(MarkupKind closed) const;
    void beginAtomic(const Markup& node, bool secondAttempt);
    /// Whether an atomic inline that began at `saved` moves to a new line once it must.
    bool mayMove(int64_t indexInParent, const State& saved) const;
    /// Whether what was printed since `saved` ran to the line limit or broke a line.
    bool mustMove(const State& saved) const;
    /// Whether the output's first `bytes` end a paragraph's first line that holds a lone tag and
    /// white space: an HTML block's start.
    bool endsLoneTagLine(std::size_t bytes) const;
    bool needsReprint(int64_t indexInParent, const State& saved) const;
    void moveToNewLine();
    /// Prints a hard or a soft line break, the child at `indexInParent` of `parent` (null for a
    /// break formatted on its own), for `element` (the break or the inline it stands in, which
    /// share their line prefix).
    void printBreak(const Markup& element, int64_t indexInParent, bool hard, const RawMarkup* parent);
    /// Prints a code span, the parent's child at `indexInParent`, for `element` as printBreak does.
    void printInlineCode(const Markup& element, std::string_view code, int64_t indexInParent);
    /// Prints inline HTML, the child at `indexInParent` of a parent of kind `parentKind`.
    void printInlineHTML(const Markup& element, std::string_view html, int64_t indexInParent,
                         std::optional<MarkupKind> parentKind);

    void separateBlock(const Markup& node);
    /// Whether a block of a Doxygen command stands on the line after the block before it: a blank
    /// line would end the command.
    bool continuesDoxygenCommand(const Markup& block) const;
    bool printsFenced(const CodeBlock& code) const;
    /// The column of a directive's closing brace, past the custom line prefix.
    int64_t directiveBraceColumn(const BlockDirective& directive) const;
    /// Prints a directive's argument text after its first line.
    void printArgumentLine(std::string_view text, const BlockDirective& node);
    void printDoxygenCommand(const Markup& node, std::string_view name, const std::string* parameter);
    bool printsATX(const Heading& heading) const;
    std::string emphasisDelimiter(const Markup& node) const;
    std::string_view strikethroughDelimiter() const;
    void enterHeading(const Heading& node);
    void enterEmphasis(const Markup& node);
    std::string unorderedMarker(const Markup& list) const;
    /// Where a list stands in a row of sibling lists of its kind.
    struct ListRow {
        /// It takes the other marker than the row's first list.
        bool alternate = false;
        /// The row begins its parent's children.
        bool startsAtFirstChild = false;
    };
    ListRow listRow(const Markup& list) const;
    int64_t contentIndent(const Markup& listItem) const;
    int64_t spacesBeforeLaterHTMLBlock(const Markup& listItem, int64_t indent) const;

    LinePrinter printer_;
    /// The walk under way, and whether the node being entered has its children walked.
    Cursor* cursor_ = nullptr;
    bool descending_ = false;
    // What the walk knows of the ancestors of the node it prints.
    int64_t linkTextDepth_ = 0;
    bool inTableCell_ = false;
    std::optional<Heading> heading_;
    bool headingPrintsATX_ = true;
    /// The marker of each emphasis being printed, innermost last.
    std::vector<Options::EmphasisMarker> emphasisMarkers_;
    /// Emphases print with their source's delimiter characters where they are known.
    bool witnessMarkers_ = false;
    /// Printed blocks are read back by the parser alone.
    bool readBackThroughParser_ = false;
    /// Printed so, the characters that inline text writes as references are written as they are
    /// beside the delimiters, as the source had them; and one was.
    bool separatorsAsSource_ = false;
    bool separatorKept_ = false;
    /// An emphasis of the block being printed took another marker than its source's beside other
    /// delimiters.
    bool departsFromWitness_ = false;
    /// Delimiter runs of one character of the block being printed meet.
    bool delimitersMeet_ = false;
    int64_t strikethroughDepth_ = 0;
    int64_t directiveDepth_ = 0;
    /// The marker of the emphasis closed last, and where the output ended after its delimiter.
    Options::EmphasisMarker closedEmphasisMarker_ = Options::EmphasisMarker::star;
    std::size_t closedEmphasisEnd_ = std::string::npos;
    /// Where the output ended after the closing delimiter of the strikethrough closed last.
    std::size_t closedStrikethroughEnd_ = std::string::npos;
    /// A list's place: (siblings, index).
    struct SiblingPosition {
        const RawMarkup* siblings;
        int64_t index;
        friend bool operator==(const SiblingPosition&, const SiblingPosition&) = default;
    };
    struct SiblingPositionHash {
        std::size_t operator()(const SiblingPosition& p) const {
            return std::hash<const void*>()(p.siblings) ^ (std::hash<int64_t>()(p.index) * 31);
        }
    };
    /// The list whose marker was asked for last, and that marker.
    struct LastListMarker {
        const RawMarkup* list;
        MarkupIdentifier id;
        Options::UnorderedListMarker marker;
    };
    mutable std::optional<LastListMarker> lastListMarker_;
    /// What is known of the lists printed so far, made at the first list that needs it.
    struct ListMarkers {
        /// The row position of the list at (siblings, index).
        std::unordered_map<SiblingPosition, ListRow, SiblingPositionHash> rows;
        /// The marker of the unordered list at (siblings, index).
        std::unordered_map<SiblingPosition, Options::UnorderedListMarker, SiblingPositionHash> unordered;
        /// The columns of the white space, a tab among it, that begins the HTML block at (siblings,
        /// index) after a list: each one needs the line prefix of the block, which may ask again.
        std::unordered_map<SiblingPosition, int64_t, SiblingPositionHash> tabbedHTMLIndents;
    };
    mutable std::optional<ListMarkers> listMarkers_;
    ListMarkers& listMarkers() const {
        if (!listMarkers_) {
            listMarkers_.emplace();
        }
        return *listMarkers_;
    }
    /// Forgets the lists printed so far.
    void forgetListMarkers();
    /// Atomic inlines being printed that begin a line: printed a second time on a new one, or
    /// standing at a line's start from the first. Nothing inside them moves to a new line, so a
    /// second printing, where a moved inline already begins its line, moves what the first did.
    int64_t lineStartAtomicDepth_ = 0;
    /// Whether an atomic inline that began at `saved` began a line.
    static bool beginsLine(const State& saved, bool secondAttempt) {
        return secondAttempt || saved.queuedNewlines > 0 || saved.atLineStart;
    }
    /// The outermost atomic inline in its first attempt that may move to a new line, with what
    /// the walk knew when it began.
    struct MovableInline {
        Markup node;
        std::size_t depth;
        State saved;
        int64_t linkTextDepth;
        std::size_t emphasisDepth;
        int64_t strikethroughDepth;
        Options::EmphasisMarker closedEmphasisMarker;
        std::size_t closedEmphasisEnd;
        std::size_t closedStrikethroughEnd;
        int64_t lineStartAtomicDepth;
    };
    std::optional<MovableInline> movable_;
    /// The block entered last (or, for an inline formatted on its own, the block it stands in),
    /// whose line prefix every inline below it shares.
    void enterBlock(const Markup& block);
    std::optional<Markup> prefixBlock_;
    /// Cells formatted in place take no line prefix from where their table stands.
    bool cellInPlace_ = false;
    /// Learns what the walk knows above a cell formatted in place: the ancestors of the first,
    /// which the table's other cells share above their rows.
    void enterCell(const Table::Cell& cell);
    std::optional<int64_t> cellDirectiveDepth_;
    /// Where the inline tag that begins the paragraph or heading printed last stands in the output.
    struct LoneTag {
        std::size_t start;
        std::size_t end;
    };
    std::optional<LoneTag> loneTag_;
    /// Where the output ended after an HTML block that runs on past its list item.
    std::size_t openHTMLBlockEnd_ = std::string::npos;
    /// The block whose line prefix was asked for last (none when null), and that prefix, whose
    /// memory serves the next answer.
    struct LastPrefix {
        const RawMarkup* element = nullptr;
        MarkupIdentifier id;
        std::string prefix;
    };
    mutable LastPrefix lastPrefix_;
    // Reused by the text visits.
    std::string runBuffer_;
    std::string escapedBuffer_;
};

}  // namespace markdown
