// A node and its descendants as a debug outline, one line per node:
//
//   Document
//   ├─ Heading level: 1
//   │  └─ Text "Hi"
//   └─ Paragraph
//      └─ Text "Text"
#pragma once

#include "Markdown/Dumper/MarkupDumpOptions.h"
#include "Markdown/Visitor/MarkupWalker.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

/// The outline of `markup` and everything below it. The node may be any node of a tree; one that
/// has a parent begins with its branch mark. No line feed follows the last line.
std::string debugDescription(const Markup& markup, MarkupDumpOptions options = {});

/// The walker behind debugDescription. It keeps its own stack of pending nodes, so trees of any
/// depth are printed without deep recursion.
class MarkupTreeDumper final : public MarkupWalker<MarkupTreeDumper> {
public:
    explicit MarkupTreeDumper(MarkupDumpOptions options = {}) : options_(options) {}

    const std::string& result() const { return result_; }
    std::string takeResult() { return std::move(result_); }

    /// Prints `node` and everything below it.
    void visit(const Markup& node) override;

    void visitBlockQuote(const BlockQuote& node) override;
    void visitCodeBlock(const CodeBlock& node) override;
    void visitCustomBlock(const CustomBlock& node) override;
    void visitDocument(const Document& node) override;
    void visitHeading(const Heading& node) override;
    void visitThematicBreak(const ThematicBreak& node) override;
    void visitHTMLBlock(const HTMLBlock& node) override;
    void visitListItem(const ListItem& node) override;
    void visitOrderedList(const OrderedList& node) override;
    void visitUnorderedList(const UnorderedList& node) override;
    void visitParagraph(const Paragraph& node) override;
    void visitBlockDirective(const BlockDirective& node) override;
    void visitInlineCode(const InlineCode& node) override;
    void visitCustomInline(const CustomInline& node) override;
    void visitEmphasis(const Emphasis& node) override;
    void visitImage(const Image& node) override;
    void visitInlineHTML(const InlineHTML& node) override;
    void visitLineBreak(const LineBreak& node) override;
    void visitLink(const Link& node) override;
    void visitSoftBreak(const SoftBreak& node) override;
    void visitStrong(const Strong& node) override;
    void visitText(const Text& node) override;
    void visitStrikethrough(const Strikethrough& node) override;
    void visitTable(const Table& node) override;
    void visitTableHead(const Table::Head& node) override;
    void visitTableBody(const Table::Body& node) override;
    void visitTableRow(const Table::Row& node) override;
    void visitTableCell(const Table::Cell& node) override;
    void visitSymbolLink(const SymbolLink& node) override;
    void visitInlineAttributes(const InlineAttributes& node) override;
    void visitDoxygenDiscussion(const DoxygenDiscussion& node) override;
    void visitDoxygenNote(const DoxygenNote& node) override;
    void visitDoxygenAbstract(const DoxygenAbstract& node) override;
    void visitDoxygenParameter(const DoxygenParameter& node) override;
    void visitDoxygenReturns(const DoxygenReturns& node) override;
    void defaultVisit(const Markup& node) override { dump(node, std::nullopt); }

private:
    /// Dumps the tree below `root` (without the line of the root itself when `rootDumped`).
    void walk(const Markup& root, bool rootDumped);
    /// Writes the node's line with an optional description; its children follow in the walk.
    void dump(const Markup& node, std::optional<std::string> description);
    /// `text` cut at lone line feeds, without empty pieces, each piece on a line of its own under
    /// the prefix of `node`'s children.
    std::string literalBlock(const Markup& node, std::string_view text);
    /// Puts `node` at the end of the path, extending the line prefix.
    void pushPath(const Markup& node);
    void popPath();

    MarkupDumpOptions options_;
    std::string result_;
    /// The line prefix of the current path, and its length before each path element was added.
    std::string prefix_;
    std::vector<std::size_t> prefixLengths_;
    bool walking_ = false;
};

}  // namespace markdown
