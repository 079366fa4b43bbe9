// A document tree, or Markdown text, written as HTML.
#pragma once

#include "Markdown/HTML/HTMLFormatterOptions.h"
#include "Markdown/Visitor/MarkupWalker.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

/// A walker that writes a fixed fragment before and after each node's children. Text, code and
/// attribute values are escaped; raw HTML (HTMLBlock, InlineHTML) is written as it is. The walk
/// keeps its own stack of pending nodes and closing fragments, so trees of any depth are written
/// without deep recursion.
class HTMLFormatter final : public MarkupWalker<HTMLFormatter> {
public:
    explicit HTMLFormatter(HTMLFormatterOptions options = {}) : options_(options) {}

    /// The HTML of `markup`, by its own rule (a document writes only its children).
    static std::string format(const Markup& markup, HTMLFormatterOptions options = {});
    /// The HTML of Markdown text, parsed with the default parse options and no source.
    static std::string format(std::string_view markdown, HTMLFormatterOptions options = {});

    /// The HTML written so far.
    const std::string& result() const { return result_; }
    HTMLFormatterOptions options() const { return options_; }

    /// Writes `node` and everything below it.
    void visit(const Markup& node) override;

    void visitDocument(const Document& node) override;
    void visitBlockQuote(const BlockQuote& node) override;
    void visitCodeBlock(const CodeBlock& node) override;
    void visitHeading(const Heading& node) override;
    void visitThematicBreak(const ThematicBreak& node) override;
    void visitHTMLBlock(const HTMLBlock& node) override;
    void visitListItem(const ListItem& node) override;
    void visitOrderedList(const OrderedList& node) override;
    void visitUnorderedList(const UnorderedList& node) override;
    void visitParagraph(const Paragraph& node) override;
    void visitTable(const Table& node) override;
    void visitTableHead(const Table::Head& node) override;
    void visitTableBody(const Table::Body& node) override;
    void visitTableRow(const Table::Row& node) override;
    void visitTableCell(const Table::Cell& node) override;
    void visitInlineCode(const InlineCode& node) override;
    void visitEmphasis(const Emphasis& node) override;
    void visitStrong(const Strong& node) override;
    void visitStrikethrough(const Strikethrough& node) override;
    void visitImage(const Image& node) override;
    void visitInlineHTML(const InlineHTML& node) override;
    void visitLineBreak(const LineBreak& node) override;
    void visitSoftBreak(const SoftBreak& node) override;
    void visitLink(const Link& node) override;
    void visitText(const Text& node) override;
    void visitSymbolLink(const SymbolLink& node) override;
    void visitInlineAttributes(const InlineAttributes& node) override;
    /// Custom nodes, directives and Doxygen commands write their children only.
    void defaultVisit(const Markup& node) override;

private:
    /// What happens when a node's children are done, besides writing its closing fragment.
    enum class Closing { plain, endTable, endTableHead };
    /// A node still to be written, or the closing of one whose children are being written.
    struct Step {
        std::optional<Markup> node;
        std::string_view closingFragment;
        Closing closing = Closing::plain;
    };

    /// Schedules the children of `node`, then `closingFragment`.
    void descend(const Markup& node, std::string_view closingFragment, Closing closing = Closing::plain);
    /// Schedules `blocks` in order, then `closingFragment`.
    void descendIntoBlocks(const std::vector<BlockMarkup>& blocks, std::string_view closingFragment);
    void close(const Step& step);
    /// Runs the scheduled steps unless a run is already under way.
    void drain();

    HTMLFormatterOptions options_;
    std::string result_;
    bool inTableHead_ = false;
    std::optional<Table::ColumnAlignments> tableColumnAlignments_;
    int64_t currentTableColumn_ = 0;
    std::vector<Step> steps_;
    bool draining_ = false;
};

}  // namespace markdown
