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
/// attribute values are escaped; raw HTML (HTMLBlock, InlineHTML) is written as it is. Every
/// visit, whatever the node's type, goes to one rule per kind that reads the node's raw storage;
/// the walk keeps its own stack of pending nodes and closing fragments, so trees of any depth are
/// written without deep recursion and without a node value made per node.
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
    /// A node still to be written (`node` set), or the closing of one whose children are being
    /// written. Nodes are held by their raw references inside trees that outlive the walk.
    struct Step {
        const RawMarkupRef* node = nullptr;
        std::string_view closingFragment;
        Closing closing = Closing::plain;
    };

    /// Writes the opening of `node` and schedules its children and closing, by its kind.
    void open(const RawMarkupRef& node);
    /// Schedules the children of `node`, then `closingFragment`.
    void descend(const RawMarkup& node, std::string_view closingFragment, Closing closing = Closing::plain);
    void openBlockQuote(const RawMarkupRef& node);
    void openTableCell(const RawMarkup& node);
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
    /// The trees made during the walk (the rebuilt block quotes of asides), kept while their
    /// blocks wait on the stack.
    std::vector<Markup> madeTrees_;
};

}  // namespace markdown
