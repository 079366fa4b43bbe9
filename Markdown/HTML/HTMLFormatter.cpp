/*
 * Writes a markup tree as HTML by walking its raw nodes with a cursor instead of recursing. On
 * entering a node, open writes its opening by kind and either returns false, so the children are
 * skipped, or calls descend, which stores the closing fragment in the cursor's note. On leaving a
 * node, close writes that fragment. Table state is shared between rules: the table sets the column
 * alignments, the head sets the head flag, and each row resets the column counter, which the cells
 * then read. Asides swap a quote's children for newly made content trees, which are kept alive
 * until the outermost write ends.
 */
#include "Markdown/HTML/HTMLFormatter.h"

#include "Markdown/Asides/Aside.h"
#include "Markdown/Base/PlainText.h"
#include "Markdown/HTML/Internal/HTMLEscaping.h"
#include "Markdown/HTML/Internal/InlineAttributeClass.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace markdown {

// Uses a fresh formatter, so no table or aside state carries over from another call; the result is
// moved out rather than copied.
std::string HTMLFormatter::format(const Markup& markup, HTMLFormatterOptions options) {
    HTMLFormatter formatter(options);
    formatter.visit(markup);
    return std::move(formatter.result_);
}

// Each top-level block is visited in turn. The document node itself would write no tags anyway.
std::string HTMLFormatter::format(std::string_view markdown, HTMLFormatterOptions options) {
    const Document document = MarkupParser::parseString(markdown, std::nullopt, {});
    HTMLFormatter formatter(options);
    for (const Markup& child : document.children()) {
        formatter.visit(child);
    }
    return std::move(formatter.result_);
}

void HTMLFormatter::visit(const Markup& node) { write(node.raw().markup); }

void HTMLFormatter::write(const RawMarkupRef& root) {
    // True only when no aside trees are held by an enclosing write. Only that call clears them,
    // and only after its walk has finished.
    const bool outermost = madeTrees_.empty() && madeBlockLists_.empty();
    Cursor cursor(root);
    while (cursor.next()) {
        // Entering runs the node's rule. Leaving writes whatever closing fragment that rule stored
        // through descend.
        if (cursor.entering()) {
            if (!open(cursor)) {
                cursor.skipChildren();
            }
        } else {
            close(cursor.note());
        }
    }
    if (outermost) {
        madeBlockLists_.clear();
        madeTrees_.clear();
    }
}

bool HTMLFormatter::descend(Cursor& cursor, std::string_view closingFragment, Closing closing) {
    // Every caller passes a string literal or an empty view, so the stored view stays valid until
    // close reads it.
    cursor.note() = Pending{closingFragment, closing};
    return true;
}

void HTMLFormatter::close(const Pending& pending) {
    // Ending a table drops its alignments, so a cell met outside any table writes nothing. Ending
    // the head makes later cells write td instead of th.
    switch (pending.closing) {
        case Closing::plain: break;
        case Closing::endTable: tableColumnAlignments_.reset(); break;
        case Closing::endTableHead: inTableHead_ = false; break;
    }
    result_ += pending.closingFragment;
}

namespace {

std::string_view alignmentName(TableColumnAlignment alignment) {
    switch (alignment) {
        case TableColumnAlignment::left: return "left";
        case TableColumnAlignment::center: return "center";
        case TableColumnAlignment::right: return "right";
    }
    // Reached only by a value outside the three enumerators.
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

// Leaves such as code, text, breaks, images and raw HTML write everything here and return false.
// Containers write their opening tag and return through descend.
bool HTMLFormatter::open(Cursor& cursor) {
    const RawMarkup& node = cursor.raw();
    switch (node.kind()) {
        case MarkupKind::blockQuote: return openBlockQuote(cursor);
        case MarkupKind::codeBlock: {
            const auto& block = *node.as<RawMarkupData::CodeBlock>();
            result_ += "<pre><code";
            // A language is escaped into a class attribute, so "c++" gives class="language-c++".
            // Without a language, the tag is a bare code element.
            if (block.language) {
                result_ += " class=\"language-";
                appendEscapedHTML(result_, *block.language);
                result_ += '"';
            }
            result_ += '>';
            appendEscapedHTML(result_, block.code);
            result_ += "</code></pre>\n";
            return false;
        }
        case MarkupKind::heading: {
            // The children are not visited: their plain text stands in their place.
            const std::string level = std::to_string(node.as<RawMarkupData::Heading>()->level);
            result_ += "<h" + level + ">";
            // The heading is turned into a root of its own to take its plain text, so emphasis or
            // links inside it lose their tags.
            appendEscapedHTML(result_, plainTextOf(makeMarkup(MarkupEditor::makeRoot(cursor.node()))));
            result_ += "</h" + level + ">\n";
            return false;
        }
        case MarkupKind::thematicBreak: result_ += "<hr />\n"; return false;
        case MarkupKind::htmlBlock: result_ += node.as<RawMarkupData::HTMLBlock>()->rawHTML; return false;
        case MarkupKind::listItem: {
            result_ += "<li>";
            if (const std::optional<Checkbox>& checkbox = node.as<RawMarkupData::ListItem>()->checkbox) {
                result_ += "<input type=\"checkbox\" disabled=\"\"";
                // The checkbox is always disabled; the checked attribute is added only for a
                // checked item.
                if (*checkbox == Checkbox::checked) {
                    result_ += " checked=\"\"";
                }
                result_ += " /> ";
            }
            return descend(cursor, "</li>\n");
        }
        case MarkupKind::orderedList: {
            result_ += "<ol";
            // A start of 1 is left out. For example, a list starting at 3 opens as <ol start="3">.
            if (const uint64_t start = node.as<RawMarkupData::OrderedList>()->startIndex; start != 1) {
                result_ += " start=\"" + std::to_string(start) + "\"";
            }
            result_ += ">\n";
            return descend(cursor, "</ol>\n");
        }
        case MarkupKind::unorderedList: result_ += "<ul>\n"; return descend(cursor, "</ul>\n");
        case MarkupKind::paragraph: result_ += "<p>"; return descend(cursor, "</p>\n");
        case MarkupKind::table:
            result_ += "<table>\n";
            // Kept until the table's close, and read by openTableCell to align each cell.
            tableColumnAlignments_ = node.as<RawMarkupData::Table>()->columnAlignments;
            return descend(cursor, "</table>\n", Closing::endTable);
        case MarkupKind::tableHead:
            result_ += "<thead>\n<tr>\n";
            inTableHead_ = true;
            // The head row is counted from column 0, just like each body row.
            currentTableColumn_ = 0;
            return descend(cursor, "</tr>\n</thead>\n", Closing::endTableHead);
        case MarkupKind::tableBody:
            // A body without rows writes nothing.
            if (node.childCount() > 0) {
                result_ += "<tbody>\n";
                return descend(cursor, "</tbody>\n");
            }
            return false;
        case MarkupKind::tableRow:
            result_ += "<tr>\n";
            currentTableColumn_ = 0;
            return descend(cursor, "</tr>\n");
        case MarkupKind::tableCell: return openTableCell(cursor);
        case MarkupKind::inlineCode:
            result_ += "<code>";
            appendEscapedHTML(result_, node.as<RawMarkupData::InlineCode>()->code);
            result_ += "</code>";
            return false;
        case MarkupKind::emphasis: result_ += "<em>"; return descend(cursor, "</em>");
        case MarkupKind::strong: result_ += "<strong>"; return descend(cursor, "</strong>");
        case MarkupKind::strikethrough: result_ += "<del>"; return descend(cursor, "</del>");
        case MarkupKind::image: {
            // The description (the children) is not written.
            const auto& image = *node.as<RawMarkupData::Image>();
            result_ += "<img";
            // An attribute is written only when its value is present and non-empty. An image with
            // an empty title therefore gets only src.
            if (image.source && !(*image.source).empty()) {
                appendAttribute(result_, "src", *image.source);
            }
            if (image.title && !(*image.title).empty()) {
                appendAttribute(result_, "title", *image.title);
            }
            result_ += " />";
            return false;
        }
        case MarkupKind::inlineHTML: result_ += node.as<RawMarkupData::InlineHTML>()->rawHTML; return false;
        case MarkupKind::lineBreak: result_ += "<br />\n"; return false;
        // A soft break is written as a bare newline, so the words on either side stay apart.
        case MarkupKind::softBreak: result_ += '\n'; return false;
        case MarkupKind::link: {
            // A link's title is never written.
            result_ += "<a";
            // A link without a destination opens as a bare <a> tag.
            if (const auto destination = node.as<RawMarkupData::Link>()->destination.view()) {
                appendAttribute(result_, "href", *destination);
            }
            result_ += '>';
            return descend(cursor, "</a>");
        }
        case MarkupKind::text: appendEscapedHTML(result_, node.as<RawMarkupData::Text>()->string); return false;
        case MarkupKind::symbolLink:
            // A symbol link without a destination writes nothing, and its children are never
            // walked.
            if (const auto destination = node.as<RawMarkupData::SymbolLink>()->destination.view()) {
                result_ += "<code>";
                appendEscapedHTML(result_, *destination);
                result_ += "</code>";
            }
            return false;
        case MarkupKind::inlineAttributes: {
            const std::string_view attributes = node.as<RawMarkupData::InlineAttributes>()->attributes;
            result_ += "<span";
            // The raw attribute text is always kept, escaped, in data-attributes. A class is added
            // only with the option and only when one decodes.
            appendAttribute(result_, "data-attributes", attributes);
            if (options_.contains(HTMLFormatterOptions::parseInlineAttributeClass)) {
                if (std::optional<std::string> cssClass = inlineAttributeClass(attributes)) {
                    appendAttribute(result_, "class", *cssClass);
                }
            }
            result_ += '>';
            return descend(cursor, "</span>");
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
        // These kinds write no tags of their own, but their children are still walked. The empty
        // closing fragment adds nothing.
        case MarkupKind::doxygenReturns: return descend(cursor, {});
    }
    // Any other kind writes nothing and has its children skipped.
    return false;
}

bool HTMLFormatter::openBlockQuote(Cursor& cursor) {
    // Without parseAsides, or when no single-word tag is read, the quote becomes a plain
    // blockquote.
    if (options_.contains(HTMLFormatterOptions::parseAsides)) {
        const BlockQuote quote(MarkupEditor::makeRoot(cursor.node()));
        if (std::optional<Aside> aside = Aside::reading(quote, AsideTagRequirement::requireSingleWordTag)) {
            result_ += "<aside data-kind=\"";
            // The aside's kind is escaped into the data-kind attribute.
            appendEscapedHTML(result_, aside->kind.rawValue);
            result_ += "\">\n";
            // The content blocks belong to a new tree: it is kept until they are written, and they
            // are walked in place of the quote's children.
            std::vector<const RawMarkupRef*>& blocks = madeBlockLists_.emplace_back();
            for (const Markup& block : aside->content) {
                madeTrees_.push_back(block);
                blocks.push_back(&madeTrees_.back().raw().markup);
            }
            // The cursor walks the aside's content blocks in place of the quote's own children.
            cursor.substituteChildren(blocks);
            return descend(cursor, "</aside>\n");
        }
    }
    result_ += "<blockquote>\n";
    return descend(cursor, "</blockquote>\n");
}

bool HTMLFormatter::openTableCell(Cursor& cursor) {
    const RawMarkup& node = cursor.raw();
    // A cell is written only inside a table, in a column that has an alignment entry.
    if (!tableColumnAlignments_ || currentTableColumn_ < 0 ||
        static_cast<std::size_t>(currentTableColumn_) >= tableColumnAlignments_->size()) {
        // A cell in a column with no alignment entry is skipped without advancing the counter.
        // With two alignments, for example, a third cell writes nothing.
        return false;
    }
    const std::optional<TableColumnAlignment> alignment =
        (*tableColumnAlignments_)[static_cast<std::size_t>(currentTableColumn_)];
    // A position under another cell's span takes its column too, so that every later cell keeps
    // the alignment of its own column.
    ++currentTableColumn_;
    const auto& spans = *node.as<RawMarkupData::TableCell>();
    // A zero span marks a position covered by another cell: it writes nothing but still uses up
    // its column. For example, in a row of [colspan 2][colspan 0][x], cell x takes column 2's
    // alignment.
    if (spans.colspan == 0 || spans.rowspan == 0) {
        return false;
    }
    const bool head = inTableHead_;
    result_ += head ? "<th" : "<td";
    if (alignment) {
        result_ += " align=\"";
        result_ += alignmentName(*alignment);
        result_ += '"';
    }
    // Span attributes are written only above 1, since 1 is the HTML default.
    if (spans.rowspan > 1) {
        result_ += " rowspan=\"" + std::to_string(spans.rowspan) + "\"";
    }
    if (spans.colspan > 1) {
        result_ += " colspan=\"" + std::to_string(spans.colspan) + "\"";
    }
    result_ += '>';
    // The closing tag is chosen from the head flag at opening time, so it matches the opening tag.
    return descend(cursor, head ? "</th>\n" : "</td>\n");
}

}  // namespace markdown
