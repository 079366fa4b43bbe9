#include "Markdown/HTML/HTMLFormatter.h"

#include "Markdown/Asides/Aside.h"
#include "Markdown/HTML/HTMLEscaping.h"
#include "Markdown/HTML/InlineAttributeClass.h"
#include "Markdown/Parser/MarkupParser.h"

namespace markdown {

std::string HTMLFormatter::format(const Markup& markup, HTMLFormatterOptions options) {
    HTMLFormatter formatter(options);
    formatter.visit(markup);
    return std::move(formatter.result_);
}

std::string HTMLFormatter::format(std::string_view markdown, HTMLFormatterOptions options) {
    const Document document = MarkupParser::parseString(markdown, std::nullopt, {});
    HTMLFormatter formatter(options);
    for (const Markup& child : document.children()) {
        formatter.visit(child);
    }
    return std::move(formatter.result_);
}

void HTMLFormatter::visit(const Markup& node) {
    steps_.push_back(Step{node, {}, Closing::plain});
    drain();
}

void HTMLFormatter::drain() {
    if (draining_) {
        return;
    }
    draining_ = true;
    while (!steps_.empty()) {
        Step step = std::move(steps_.back());
        steps_.pop_back();
        if (step.node) {
            step.node->accept(*this);
        } else {
            close(step);
        }
    }
    draining_ = false;
}

void HTMLFormatter::descend(const Markup& node, std::string_view closingFragment, Closing closing) {
    steps_.push_back(Step{std::nullopt, closingFragment, closing});
    for (const Markup& child : node.children().reversed()) {
        steps_.push_back(Step{child, {}, Closing::plain});
    }
    drain();
}

void HTMLFormatter::descendIntoBlocks(const std::vector<BlockMarkup>& blocks, std::string_view closingFragment) {
    steps_.push_back(Step{std::nullopt, closingFragment, Closing::plain});
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        steps_.push_back(Step{*block, {}, Closing::plain});
    }
    drain();
}

void HTMLFormatter::close(const Step& step) {
    switch (step.closing) {
        case Closing::plain: break;
        case Closing::endTable: tableColumnAlignments_.reset(); break;
        case Closing::endTableHead: inTableHead_ = false; break;
    }
    result_ += step.closingFragment;
}

void HTMLFormatter::defaultVisit(const Markup& node) { descend(node, {}); }

void HTMLFormatter::visitDocument(const Document& node) { descend(node, {}); }

void HTMLFormatter::visitBlockQuote(const BlockQuote& node) {
    if (options_.contains(HTMLFormatterOptions::parseAsides)) {
        if (std::optional<Aside> aside = Aside::reading(node, AsideTagRequirement::requireSingleWordTag)) {
            result_ += "<aside data-kind=\"";
            appendEscapedHTML(result_, aside->kind.rawValue);
            result_ += "\">\n";
            descendIntoBlocks(aside->content, "</aside>\n");
            return;
        }
    }
    result_ += "<blockquote>\n";
    descend(node, "</blockquote>\n");
}

void HTMLFormatter::visitCodeBlock(const CodeBlock& node) {
    result_ += "<pre><code";
    if (const std::optional<std::string>& language = node.language()) {
        result_ += " class=\"language-";
        appendEscapedHTML(result_, *language);
        result_ += '"';
    }
    result_ += '>';
    appendEscapedHTML(result_, node.code());
    result_ += "</code></pre>\n";
}

void HTMLFormatter::visitHeading(const Heading& node) {
    const std::string level = std::to_string(node.level());
    result_ += "<h" + level + ">";
    appendEscapedHTML(result_, node.plainText());
    result_ += "</h" + level + ">\n";
}

void HTMLFormatter::visitThematicBreak(const ThematicBreak&) { result_ += "<hr />\n"; }

void HTMLFormatter::visitHTMLBlock(const HTMLBlock& node) { result_ += node.rawHTML(); }

void HTMLFormatter::visitListItem(const ListItem& node) {
    result_ += "<li>";
    if (const std::optional<Checkbox>& checkbox = node.checkbox()) {
        result_ += "<input type=\"checkbox\" disabled=\"\"";
        if (*checkbox == Checkbox::checked) {
            result_ += " checked=\"\"";
        }
        result_ += " /> ";
    }
    descend(node, "</li>\n");
}

void HTMLFormatter::visitOrderedList(const OrderedList& node) {
    result_ += "<ol";
    if (node.startIndex() != 1) {
        result_ += " start=\"" + std::to_string(node.startIndex()) + "\"";
    }
    result_ += ">\n";
    descend(node, "</ol>\n");
}

void HTMLFormatter::visitUnorderedList(const UnorderedList& node) {
    result_ += "<ul>\n";
    descend(node, "</ul>\n");
}

void HTMLFormatter::visitParagraph(const Paragraph& node) {
    result_ += "<p>";
    descend(node, "</p>\n");
}

void HTMLFormatter::visitTable(const Table& node) {
    result_ += "<table>\n";
    tableColumnAlignments_ = node.columnAlignments();
    descend(node, "</table>\n", Closing::endTable);
}

void HTMLFormatter::visitTableHead(const Table::Head& node) {
    result_ += "<thead>\n<tr>\n";
    inTableHead_ = true;
    currentTableColumn_ = 0;
    descend(node, "</tr>\n</thead>\n", Closing::endTableHead);
}

void HTMLFormatter::visitTableBody(const Table::Body& node) {
    if (node.isEmpty()) {
        return;
    }
    result_ += "<tbody>\n";
    descend(node, "</tbody>\n");
}

void HTMLFormatter::visitTableRow(const Table::Row& node) {
    result_ += "<tr>\n";
    currentTableColumn_ = 0;
    descend(node, "</tr>\n");
}

namespace {

std::string_view alignmentName(TableColumnAlignment alignment) {
    switch (alignment) {
        case TableColumnAlignment::left: return "left";
        case TableColumnAlignment::center: return "center";
        case TableColumnAlignment::right: return "right";
    }
    return "";
}

}  // namespace

void HTMLFormatter::visitTableCell(const Table::Cell& node) {
    // A cell is written only inside a table, in a column that has an alignment entry.
    if (!tableColumnAlignments_ || currentTableColumn_ < 0 ||
        static_cast<std::size_t>(currentTableColumn_) >= tableColumnAlignments_->size()) {
        return;
    }
    const std::optional<TableColumnAlignment> alignment =
        (*tableColumnAlignments_)[static_cast<std::size_t>(currentTableColumn_)];
    // A position under another cell's span takes its column, so that every later cell keeps the
    // alignment of its own column.
    ++currentTableColumn_;
    if (node.colspan() == 0 || node.rowspan() == 0) {
        return;
    }
    const bool head = inTableHead_;
    result_ += head ? "<th" : "<td";
    if (alignment) {
        result_ += " align=\"";
        result_ += alignmentName(*alignment);
        result_ += '"';
    }
    if (node.rowspan() > 1) {
        result_ += " rowspan=\"" + std::to_string(node.rowspan()) + "\"";
    }
    if (node.colspan() > 1) {
        result_ += " colspan=\"" + std::to_string(node.colspan()) + "\"";
    }
    result_ += '>';
    descend(node, head ? "</th>\n" : "</td>\n");
}

void HTMLFormatter::visitInlineCode(const InlineCode& node) {
    result_ += "<code>";
    appendEscapedHTML(result_, node.code());
    result_ += "</code>";
}

void HTMLFormatter::visitEmphasis(const Emphasis& node) {
    result_ += "<em>";
    descend(node, "</em>");
}

void HTMLFormatter::visitStrong(const Strong& node) {
    result_ += "<strong>";
    descend(node, "</strong>");
}

void HTMLFormatter::visitStrikethrough(const Strikethrough& node) {
    result_ += "<del>";
    descend(node, "</del>");
}

void HTMLFormatter::visitImage(const Image& node) {
    result_ += "<img";
    if (const std::optional<std::string>& source = node.source(); source && !source->empty()) {
        result_ += " src=\"";
        appendEscapedHTML(result_, *source);
        result_ += '"';
    }
    if (const std::optional<std::string>& title = node.title(); title && !title->empty()) {
        result_ += " title=\"";
        appendEscapedHTML(result_, *title);
        result_ += '"';
    }
    result_ += " />";
}

void HTMLFormatter::visitInlineHTML(const InlineHTML& node) { result_ += node.rawHTML(); }

void HTMLFormatter::visitLineBreak(const LineBreak&) { result_ += "<br />\n"; }

void HTMLFormatter::visitSoftBreak(const SoftBreak&) { result_ += '\n'; }

void HTMLFormatter::visitLink(const Link& node) {
    result_ += "<a";
    if (const std::optional<std::string>& destination = node.destination()) {
        result_ += " href=\"";
        appendEscapedHTML(result_, *destination);
        result_ += '"';
    }
    result_ += '>';
    descend(node, "</a>");
}

void HTMLFormatter::visitText(const Text& node) { appendEscapedHTML(result_, node.string()); }

void HTMLFormatter::visitSymbolLink(const SymbolLink& node) {
    if (const std::optional<std::string>& destination = node.destination()) {
        result_ += "<code>";
        appendEscapedHTML(result_, *destination);
        result_ += "</code>";
    }
}

void HTMLFormatter::visitInlineAttributes(const InlineAttributes& node) {
    result_ += "<span data-attributes=\"";
    appendEscapedHTML(result_, node.attributes());
    result_ += '"';
    if (options_.contains(HTMLFormatterOptions::parseInlineAttributeClass)) {
        if (std::optional<std::string> cssClass = inlineAttributeClass(node.attributes())) {
            result_ += " class=\"";
            appendEscapedHTML(result_, *cssClass);
            result_ += '"';
        }
    }
    result_ += '>';
    descend(node, "</span>");
}

}  // namespace markdown
