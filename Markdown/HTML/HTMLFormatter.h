// A document tree, or Markdown text, written as HTML.
#pragma once

#include "Markdown/Base/MarkupCursor.h"
#include "Markdown/HTML/HTMLFormatterOptions.h"
#include "Markdown/Visitor/MarkupWalker.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

/// A walker that writes a fixed fragment before and after each node's children. Text, code and
/// attribute values are escaped; raw HTML (HTMLBlock, InlineHTML) is written as it is. Every
/// visit, whatever the node's type, goes to one rule per kind that reads the node's raw storage;
/// the walk goes through a cursor that keeps each open node's closing fragment, so trees of any depth
/// are written without deep recursion and without a node value made per node.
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

    /// Every node type is written by the rule of its kind (see HTMLFormatter.cpp).
    void defaultVisit(const Markup& node) override { visit(node); }

private:
    /// What happens when a node's children are done, besides writing its closing fragment.
    enum class Closing { plain, endTable, endTableHead };
    /// What the walk keeps for a node whose children are being written.
    struct Pending {
        std::string_view closingFragment;
        Closing closing = Closing::plain;
    };
    using Cursor = MarkupCursor<Pending>;

    /// Writes the node and everything below it.
    void write(const RawMarkupRef& root);
    /// Writes the opening of the cursor's node by its kind; true when its children are to be walked.
    bool open(Cursor& cursor);
    /// Has the children of the cursor's node walked, then `closingFragment` written; true.
    static bool descend(Cursor& cursor, std::string_view closingFragment, Closing closing = Closing::plain);
    bool openBlockQuote(Cursor& cursor);
    bool openTableCell(Cursor& cursor);
    void close(const Pending& pending);

    HTMLFormatterOptions options_;
    std::string result_;
    bool inTableHead_ = false;
    std::optional<Table::ColumnAlignments> tableColumnAlignments_;
    int64_t currentTableColumn_ = 0;
    /// The trees made during the walk (the content blocks of asides) and the lists of their roots,
    /// kept while they are written.
    std::vector<Markup> madeTrees_;
    std::deque<std::vector<const RawMarkupRef*>> madeBlockLists_;
};

}  // namespace markdown
