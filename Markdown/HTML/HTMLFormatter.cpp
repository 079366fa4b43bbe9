#include "Markdown/HTML/HTMLFormatter.h"

#include "Markdown/Asides/Aside.h"
#include "Markdown/Base/PlainText.h"
#include "Markdown/HTML/HTMLEscaping.h"
#include "Markdown/HTML/InlineAttributeClass.h"
#include "Markdown/Parser/MarkupParser.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace markdown {

// The walk keeps pointers to the raw references that trees hold (in a node, or in the chunks of a
// wide node's children): they must be lvalues that live as long as their tree.
static_assert(std::is_lvalue_reference_v<decltype(std::declval<const RawMarkup&>().child(0))>);
static_assert(std::is_lvalue_reference_v<decltype(*std::declval<const RawMarkup&>().children().begin())>);
static_assert(std::is_lvalue_reference_v<decltype((std::declval<const Markup&>().raw().markup))>);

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
    if (draining_) {
        madeTrees_.push_back(node);  // its raw node must outlive the step
    }
    steps_.push_back(Step{&node.raw().markup, {}, Closing::plain});
    drain();
}

void HTMLFormatter::drain() {
    if (draining_) {
        return;
    }
    draining_ = true;
    while (!steps_.empty()) {
        const Step step = steps_.back();
        steps_.pop_back();
        if (step.node) {
            open(*step.node);
        } else {
            close(step);
        }
    }
    draining_ = false;
    madeTrees_.clear();
}

void HTMLFormatter::descend(const RawMarkup& node, std::string_view closingFragment, Closing closing) {
    steps_.push_back(Step{nullptr, closingFragment, closing});
    // The children are read in their stored order (a wide node keeps them in chunks, where reading
    // by index costs a search each) and then turned around, so that the first is written first.
    const std::size_t first = steps_.size();
    for (const RawMarkupRef& child : node.children()) {
        // Nodes made by edits lie wherever they were allocated; the walk waits on memory more than
        // on anything else, so each child is fetched ahead of its turn.
        __builtin_prefetch(child.get());
        steps_.push_back(Step{&child, {}, Closing::plain});
    }
    std::reverse(steps_.begin() + static_cast<std::ptrdiff_t>(first), steps_.end());
}

void HTMLFormatter::close(const Step& step) {
    switch (step.closing) {
        case Closing::plain: break;
        case Closing::endTable: tableColumnAlignments_.reset(); break;
        case Closing::endTableHead: inTableHead_ = false; break;
    }
    result_ += step.closingFragment;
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

/// Appends ` name="value"` with the value escaped.
void appendAttribute(std::string& output, std::string_view name, std::string_view value) {
    output += ' ';
    output += name;
    output += "=\"";
    appendEscapedHTML(output, value);
    output += '"';
}

}  // namespace

void HTMLFormatter::open(const RawMarkupRef& reference) {
    const RawMarkup& node = *reference;
    switch (node.kind()) {
        case MarkupKind::blockQuote: openBlockQuote(reference); return;
        case MarkupKind::codeBlock: {
            const auto& block = *node.as<RawMarkupData::CodeBlock>();
            result_ += "<pre><code";
            if (block.language) {
                result_ += " class=\"language-";
                appendEscapedHTML(result_, *block.language);
                result_ += '"';
            }
            result_ += '>';
            appendEscapedHTML(result_, block.code);
            result_ += "</code></pre>\n";
            return;
        }
        case MarkupKind::heading: {
            // The children are not visited: their plain text stands in their place.
            const std::string level = std::to_string(node.as<RawMarkupData::Heading>()->level);
            result_ += "<h" + level + ">";
            appendEscapedHTML(result_, plainTextOf(makeMarkup(MarkupEditor::makeRoot(reference))));
            result_ += "</h" + level + ">\n";
            return;
        }
        case MarkupKind::thematicBreak: result_ += "<hr />\n"; return;
        case MarkupKind::htmlBlock: result_ += node.as<RawMarkupData::HTMLBlock>()->rawHTML; return;
        case MarkupKind::listItem: {
            result_ += "<li>";
            if (const std::optional<Checkbox>& checkbox = node.as<RawMarkupData::ListItem>()->checkbox) {
                result_ += "<input type=\"checkbox\" disabled=\"\"";
                if (*checkbox == Checkbox::checked) {
                    result_ += " checked=\"\"";
                }
                result_ += " /> ";
            }
            descend(node, "</li>\n");
            return;
        }
        case MarkupKind::orderedList: {
            result_ += "<ol";
            if (const uint64_t start = node.as<RawMarkupData::OrderedList>()->startIndex; start != 1) {
                result_ += " start=\"" + std::to_string(start) + "\"";
            }
            result_ += ">\n";
            descend(node, "</ol>\n");
            return;
        }
        case MarkupKind::unorderedList:
            result_ += "<ul>\n";
            descend(node, "</ul>\n");
            return;
        case MarkupKind::paragraph:
            result_ += "<p>";
            descend(node, "</p>\n");
            return;
        case MarkupKind::table:
            result_ += "<table>\n";
            tableColumnAlignments_ = node.as<RawMarkupData::Table>()->columnAlignments;
            descend(node, "</table>\n", Closing::endTable);
            return;
        case MarkupKind::tableHead:
            result_ += "<thead>\n<tr>\n";
            inTableHead_ = true;
            currentTableColumn_ = 0;
            descend(node, "</tr>\n</thead>\n", Closing::endTableHead);
            return;
        case MarkupKind::tableBody:
            // A body without rows writes nothing.
            if (node.childCount() > 0) {
                result_ += "<tbody>\n";
                descend(node, "</tbody>\n");
            }
            return;
        case MarkupKind::tableRow:
            result_ += "<tr>\n";
            currentTableColumn_ = 0;
            descend(node, "</tr>\n");
            return;
        case MarkupKind::tableCell: openTableCell(node); return;
        case MarkupKind::inlineCode:
            result_ += "<code>";
            appendEscapedHTML(result_, node.as<RawMarkupData::InlineCode>()->code);
            result_ += "</code>";
            return;
        case MarkupKind::emphasis:
            result_ += "<em>";
            descend(node, "</em>");
            return;
        case MarkupKind::strong:
            result_ += "<strong>";
            descend(node, "</strong>");
            return;
        case MarkupKind::strikethrough:
            result_ += "<del>";
            descend(node, "</del>");
            return;
        case MarkupKind::image: {
            // The description (the children) is not written.
            const auto& image = *node.as<RawMarkupData::Image>();
            result_ += "<img";
            if (image.source && !image.source->empty()) {
                appendAttribute(result_, "src", *image.source);
            }
            if (image.title && !image.title->empty()) {
                appendAttribute(result_, "title", *image.title);
            }
            result_ += " />";
            return;
        }
        case MarkupKind::inlineHTML: result_ += node.as<RawMarkupData::InlineHTML>()->rawHTML; return;
        case MarkupKind::lineBreak: result_ += "<br />\n"; return;
        case MarkupKind::softBreak: result_ += '\n'; return;
        case MarkupKind::link: {
            // A link's title is never written.
            result_ += "<a";
            if (const std::optional<std::string>& destination = node.as<RawMarkupData::Link>()->destination) {
                appendAttribute(result_, "href", *destination);
            }
            result_ += '>';
            descend(node, "</a>");
            return;
        }
        case MarkupKind::text: appendEscapedHTML(result_, node.as<RawMarkupData::Text>()->string); return;
        case MarkupKind::symbolLink:
            if (const std::optional<std::string>& destination = node.as<RawMarkupData::SymbolLink>()->destination) {
                result_ += "<code>";
                appendEscapedHTML(result_, *destination);
                result_ += "</code>";
            }
            return;
        case MarkupKind::inlineAttributes: {
            const std::string& attributes = node.as<RawMarkupData::InlineAttributes>()->attributes;
            result_ += "<span";
            appendAttribute(result_, "data-attributes", attributes);
            if (options_.contains(HTMLFormatterOptions::parseInlineAttributeClass)) {
                if (std::optional<std::string> cssClass = inlineAttributeClass(attributes)) {
                    appendAttribute(result_, "class", *cssClass);
                }
            }
            result_ += '>';
            descend(node, "</span>");
            return;
        }
        // No tags: documents, custom nodes, directives and Doxygen commands.
        case MarkupKind::document:
        case MarkupKind::customBlock:
        case MarkupKind::customInline:
        case MarkupKind::blockDirective:
        case MarkupKind::doxygenDiscussion:
        case MarkupKind::doxygenNote:
        case MarkupKind::doxygenAbstract:
        case MarkupKind::doxygenParam:
        case MarkupKind::doxygenReturns: descend(node, {}); return;
    }
}

void HTMLFormatter::openBlockQuote(const RawMarkupRef& reference) {
    if (options_.contains(HTMLFormatterOptions::parseAsides)) {
        const BlockQuote quote(MarkupEditor::makeRoot(reference));
        if (std::optional<Aside> aside = Aside::reading(quote, AsideTagRequirement::requireSingleWordTag)) {
            result_ += "<aside data-kind=\"";
            appendEscapedHTML(result_, aside->kind.rawValue);
            result_ += "\">\n";
            // The content blocks belong to a new tree: it is kept until they are written.
            steps_.push_back(Step{nullptr, "</aside>\n", Closing::plain});
            for (auto block = aside->content.rbegin(); block != aside->content.rend(); ++block) {
                madeTrees_.push_back(*block);
                steps_.push_back(Step{&madeTrees_.back().raw().markup, {}, Closing::plain});
            }
            return;
        }
    }
    result_ += "<blockquote>\n";
    descend(*reference, "</blockquote>\n");
}

void HTMLFormatter::openTableCell(const RawMarkup& node) {
    // A cell is written only inside a table, in a column that has an alignment entry.
    if (!tableColumnAlignments_ || currentTableColumn_ < 0 ||
        static_cast<std::size_t>(currentTableColumn_) >= tableColumnAlignments_->size()) {
        return;
    }
    const std::optional<TableColumnAlignment> alignment =
        (*tableColumnAlignments_)[static_cast<std::size_t>(currentTableColumn_)];
    // A position under another cell's span takes its column too, so that every later cell keeps
    // the alignment of its own column.
    ++currentTableColumn_;
    const auto& spans = *node.as<RawMarkupData::TableCell>();
    if (spans.colspan == 0 || spans.rowspan == 0) {
        return;
    }
    const bool head = inTableHead_;
    result_ += head ? "<th" : "<td";
    if (alignment) {
        result_ += " align=\"";
        result_ += alignmentName(*alignment);
        result_ += '"';
    }
    if (spans.rowspan > 1) {
        result_ += " rowspan=\"" + std::to_string(spans.rowspan) + "\"";
    }
    if (spans.colspan > 1) {
        result_ += " colspan=\"" + std::to_string(spans.colspan) + "\"";
    }
    result_ += '>';
    descend(node, head ? "</th>\n" : "</td>\n");
}

}  // namespace markdown
