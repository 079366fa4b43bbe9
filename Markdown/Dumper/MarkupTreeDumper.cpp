/*
 * Renders a markup tree as text, one line per node with box-drawing connectors, plus indented
 * lines for multi-line payloads. A cursor walk sends each node it enters to its visit method,
 * which builds a payload description and passes it to dump. dump writes the line and pushes one
 * prefix level; the matching leave event pops it, so prefix_ holds the indentation for the current
 * node's children. literalBlock indents code, HTML and directive arguments with that child prefix.
 * The walking_ flag lets a node visited outside a walk dump its own subtree.
 */
#include "Markdown/Dumper/MarkupTreeDumper.h"

#include <cstdio>

namespace markdown {

// Each call builds a fresh dumper, so no prefix or result state carries over between calls.
std::string debugDescription(const Markup& markup, MarkupDumpOptions options) {
    MarkupTreeDumper dumper(options);
    dumper.visit(markup);
    return dumper.takeResult();
}

namespace {

// A root has no parent, so it never counts as a last child and gets no connector.
bool isLastChild(const Markup& node) {
    const OptionalNode<Markup> parent = node.parent();
    return parent && node.indexInParent() == parent->childCount() - 1;
}

/// The text between double quotes with backslashes, quotes, line feeds, carriage returns and tabs
/// escaped, and every other control character as \u{XX}.
std::string debugQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\': quoted += "\\\\"; break;
            case '"': quoted += "\\\""; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char buffer[12];
                    std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
                    quoted += buffer;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

// Unlike debugQuoted, this escapes nothing, so a line feed in the text breaks the dump line.
std::string betweenQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

void MarkupTreeDumper::visit(const Markup& node) { walk(node, false); }

// walking_ is restored to its outer value on exit, so a walk started from dump inside a direct
// visit leaves the flag as it found it. With rootDumped set, the root was already written and its
// path pushed by dump, so only nodes below depth 0 are visited here.
void MarkupTreeDumper::walk(const Markup& root, bool rootDumped) {
    const bool outerWalk = walking_;
    walking_ = true;
    MarkupCursor<> cursor(root);
    while (cursor.next()) {
        // Every leave event pops the level that the node's dump pushed on entry, keeping prefix_
        // in step with the depth.
        if (!cursor.entering()) {
            popPath();
        } else if (!rootDumped || cursor.depth() > 0) {
            cursor.value().accept(*this);
        }
    }
    walking_ = outerWalk;
}

// A non-last child adds a bar so that the lines of its subtree keep the vertical line running down
// to its later siblings. The root adds nothing, since prefixLengths_ then has one entry. A last
// child below the root adds blanks.
void MarkupTreeDumper::pushPath(const Markup& node) {
    prefixLengths_.push_back(prefix_.size());
    if (node.parent() && !isLastChild(node)) {
        prefix_ += "│  ";
    } else if (prefixLengths_.size() > 1) {
        prefix_ += "   ";
    }
}

void MarkupTreeDumper::popPath() {
    prefix_.resize(prefixLengths_.back());
    prefixLengths_.pop_back();
}

// Within a walk prefixLengths_ is empty only before the first node, so that node's line is the
// only one without a leading newline.
void MarkupTreeDumper::dump(const Markup& node, std::optional<std::string> description) {
    if (!prefixLengths_.empty()) {
        result_ += '\n';
    }
    result_ += prefix_;
    if (node.parent()) {
        result_ += isLastChild(node) ? "└─ " : "├─ ";
    }
    result_ += nodeTypeName(node.kind());
    if (options_.contains(MarkupDumpOptions::printSourceLocations) && node.range()) {
        result_ += " @" + node.range()->diagnosticDescription(false);
    }
    if (options_.contains(MarkupDumpOptions::printUniqueIdentifiers)) {
        const MarkupIdentifier& id = node.data().id();
        if (!node.parent()) {
            result_ += " Root #" + std::to_string(id.rootId);
        }
        result_ += " #" + std::to_string(id.childId);
    }
    // A description that starts with a newline, such as an HTML block's, continues on the next
    // line without a separating space.
    if (description) {
        if (description->empty() || description->front() != '\n') {
            result_ += ' ';
        }
        result_ += *description;
    }
    // The level is pushed after the line is written, so the connector uses the parent's prefix
    // while the children and literal lines use the new one.
    pushPath(node);
    if (!walking_) {
        // Called outside a walk: the children are dumped from here.
        walk(node, true);
    }
}

// The node's level is pushed only while the lines are built and is popped again, so each line gets
// the prefix the node's children will have. For example, "a\n\nb" gives two lines, prefix+"a" and
// prefix+"b": empty pieces add nothing.
std::string MarkupTreeDumper::literalBlock(const Markup& node, std::string_view text) {
    pushPath(node);
    std::string block;
    std::size_t pieceStart = 0;
    auto addPiece = [&](std::size_t end) {
        if (end > pieceStart) {
            if (!block.empty()) {
                block += '\n';
            }
            block += prefix_;
            block += text.substr(pieceStart, end - pieceStart);
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF is one character: only a lone line feed ends a piece.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            addPiece(i);
            pieceStart = i + 1;
        }
    }
    addPiece(text.size());
    popPath();
    return block;
}

void MarkupTreeDumper::visitBlockQuote(const BlockQuote& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitCustomBlock(const CustomBlock& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitDocument(const Document& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitThematicBreak(const ThematicBreak& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitUnorderedList(const UnorderedList& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitParagraph(const Paragraph& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitEmphasis(const Emphasis& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitLineBreak(const LineBreak& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitSoftBreak(const SoftBreak& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitStrong(const Strong& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitStrikethrough(const Strikethrough& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitTableHead(const Table::Head& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitTableBody(const Table::Body& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitTableRow(const Table::Row& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitDoxygenDiscussion(const DoxygenDiscussion& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitDoxygenNote(const DoxygenNote& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitDoxygenAbstract(const DoxygenAbstract& node) { dump(node, std::nullopt); }
void MarkupTreeDumper::visitDoxygenReturns(const DoxygenReturns& node) { dump(node, std::nullopt); }

void MarkupTreeDumper::visitHeading(const Heading& node) { dump(node, "level: " + std::to_string(node.level())); }

// A start index of 1 is the default for lists built in code, so only other values are printed.
void MarkupTreeDumper::visitOrderedList(const OrderedList& node) {
    if (node.startIndex() == 1) {
        dump(node, std::nullopt);
    } else {
        dump(node, "startIndex: " + std::to_string(node.startIndex()));
    }
}

// An absent checkbox prints nothing, which tells a non-task item apart from an unchecked one.
void MarkupTreeDumper::visitListItem(const ListItem& node) {
    if (!node.checkbox()) {
        dump(node, std::nullopt);
    } else {
        dump(node, *node.checkbox() == Checkbox::checked ? "checkbox: [x]" : "checkbox: [ ]");
    }
}

void MarkupTreeDumper::visitCodeBlock(const CodeBlock& node) {
    // An absent language prints "none", while an empty one prints nothing after the label. The
    // code lines follow on their own indented lines.
    dump(node, "language: " + std::string(node.language().value_or("none")) + "\n" + literalBlock(node, node.code()));
}

void MarkupTreeDumper::visitHTMLBlock(const HTMLBlock& node) { dump(node, "\n" + literalBlock(node, node.rawHTML())); }

void MarkupTreeDumper::visitBlockDirective(const BlockDirective& node) {
    std::string description = "name: " + debugQuoted(node.name());
    const DirectiveArgumentText& arguments = node.argumentText();
    if (!arguments.segments.empty()) {
        // The leading newline makes an empty first piece, which literalBlock skips. The header and
        // each segment line are then indented with the node's child prefix.
        std::string segments = "\n├─ Argument text segments:\n";
        for (std::size_t i = 0; i < arguments.segments.size(); ++i) {
            const DirectiveArgumentText::LineSegment& segment = arguments.segments[i];
            if (i > 0) {
                segments += '\n';
            }
            segments += "|    ";
            // Segment ranges exist only for parsed directives, so segments made in code never show
            // a location.
            if (options_.contains(MarkupDumpOptions::printSourceLocations) && segment.range) {
                segments += "@" + segment.range->diagnosticDescription(true) + ": ";
            }
            segments += debugQuoted(segment.trimmedText());
        }
        description += "\n" + literalBlock(node, segments);
    }
    dump(node, std::move(description));
}

void MarkupTreeDumper::visitDoxygenParameter(const DoxygenParameter& node) { dump(node, "parameter: " + node.name()); }

// One letter per column between bars, with "-" for a column without alignment. For example, left,
// center and none give "alignments: |l|c|-|".
void MarkupTreeDumper::visitTable(const Table& node) {
    std::string description = "alignments: |";
    const Table::ColumnAlignments& alignments = node.columnAlignments();
    for (std::size_t i = 0; i < alignments.size(); ++i) {
        if (i > 0) {
            description += '|';
        }
        if (!alignments[i]) {
            description += '-';
            continue;
        }
        switch (*alignments[i]) {
            case TableColumnAlignment::left: description += 'l'; break;
            case TableColumnAlignment::center: description += 'c'; break;
            case TableColumnAlignment::right: description += 'r'; break;
        }
    }
    dump(node, description + "|");
}

// Spans of 1 are left out. For example, colspan 2 with rowspan 1 gives "colspan: 2", and both at 2
// give "colspan: 2 rowspan: 2".
void MarkupTreeDumper::visitTableCell(const Table::Cell& node) {
    std::string description;
    if (node.colspan() != 1) {
        description += "colspan: " + std::to_string(node.colspan());
    }
    if (node.rowspan() != 1) {
        description += (description.empty() ? "" : " ") + std::string("rowspan: ") + std::to_string(node.rowspan());
    }
    if (description.empty()) {
        dump(node, std::nullopt);
    } else {
        dump(node, std::move(description));
    }
}

void MarkupTreeDumper::visitText(const Text& node) { dump(node, betweenQuotes(node.string())); }

void MarkupTreeDumper::visitInlineCode(const InlineCode& node) { dump(node, "`" + std::string(node.code()) + "`"); }

void MarkupTreeDumper::visitInlineHTML(const InlineHTML& node) { dump(node, std::string(node.rawHTML())); }

void MarkupTreeDumper::visitCustomInline(const CustomInline& node) { dump(node, std::string(node.text())); }

// The destination is printed without quotes, unlike a Link's.
void MarkupTreeDumper::visitSymbolLink(const SymbolLink& node) {
    if (node.destination()) {
        dump(node, "destination: " + std::string(*node.destination()));
    } else {
        dump(node, std::nullopt);
    }
}

void MarkupTreeDumper::visitLink(const Link& node) {
    dump(node, node.destination() ? "destination: " + betweenQuotes(*node.destination()) : std::string());
}

void MarkupTreeDumper::visitImage(const Image& node) {
    std::string description;
    if (node.source()) {
        description += "source: " + betweenQuotes(*node.source());
    }
    if (node.title()) {
        description += " title: " + betweenQuotes(*node.title());
    }
    dump(node, std::move(description));
}

void MarkupTreeDumper::visitInlineAttributes(const InlineAttributes& node) {
    dump(node, "attributes: `" + std::string(node.attributes()) + "`");
}

}  // namespace markdown
