// Double dispatch over node types: one operation per node type, each defaulting to defaultVisit.
#pragma once

#include "Markdown/Base/Document.h"
#include "Markdown/Base/Markup.h"
#include "Markdown/BlockDirectives/BlockDirective.h"
#include "Markdown/BlockDirectives/DoxygenAbstract.h"
#include "Markdown/BlockDirectives/DoxygenDiscussion.h"
#include "Markdown/BlockDirectives/DoxygenNote.h"
#include "Markdown/BlockDirectives/DoxygenParameter.h"
#include "Markdown/BlockDirectives/DoxygenReturns.h"
#include "Markdown/BlockNodes/BlockQuote.h"
#include "Markdown/BlockNodes/CodeBlock.h"
#include "Markdown/BlockNodes/CustomBlock.h"
#include "Markdown/BlockNodes/HTMLBlock.h"
#include "Markdown/BlockNodes/Heading.h"
#include "Markdown/BlockNodes/ListItem.h"
#include "Markdown/BlockNodes/OrderedList.h"
#include "Markdown/BlockNodes/Paragraph.h"
#include "Markdown/BlockNodes/ThematicBreak.h"
#include "Markdown/BlockNodes/UnorderedList.h"
#include "Markdown/InlineNodes/CustomInline.h"
#include "Markdown/InlineNodes/Emphasis.h"
#include "Markdown/InlineNodes/Image.h"
#include "Markdown/InlineNodes/InlineAttributes.h"
#include "Markdown/InlineNodes/InlineCode.h"
#include "Markdown/InlineNodes/InlineHTML.h"
#include "Markdown/InlineNodes/LineBreak.h"
#include "Markdown/InlineNodes/Link.h"
#include "Markdown/InlineNodes/SoftBreak.h"
#include "Markdown/InlineNodes/Strikethrough.h"
#include "Markdown/InlineNodes/Strong.h"
#include "Markdown/InlineNodes/SymbolLink.h"
#include "Markdown/InlineNodes/Text.h"
#include "Markdown/Tables/Table.h"

#include <type_traits>

namespace markdown {

/// A visitor's operations, in their declared order. The node is passed by value (as a const
/// reference); the visitor is the object operated on, so state it changes persists across visits.
template <class Result>
class MarkupVisitor {
public:
    using ResultType = Result;

    // Virtual so a walker or rewriter deleted through a pointer to this base is destroyed as its
    // own type.
    virtual ~MarkupVisitor() = default;

    /// What every typed operation does unless the visitor supplies it.
    virtual Result defaultVisit(const Markup& node) = 0;
    /// Calls the node's accept with this visitor, which calls the operation of the node's type.
    virtual Result visit(const Markup& node) { return node.accept(*this); }

    // Each typed operation gets the node already wrapped in its own class by accept and, unless
    // overridden, passes it to defaultVisit as its Markup base, with the same kind and data. In a
    // MarkupWalker or MarkupRewriter subclass an override also changes the traversal:
    // DeclaredOperations then reports that kind as typed, which moves nodes of that kind off the
    // cursor or explicit-stack path and onto accept.
    virtual Result visitBlockQuote(const BlockQuote& node) { return defaultVisit(node); }
    virtual Result visitCodeBlock(const CodeBlock& node) { return defaultVisit(node); }
    virtual Result visitCustomBlock(const CustomBlock& node) { return defaultVisit(node); }
    // In MarkupRewriter::visit the root's kind decides the path too: a root whose operation is
    // overridden, such as a Document when visitDocument is, goes straight to accept and to
    // whatever recursion that override does.
    virtual Result visitDocument(const Document& node) { return defaultVisit(node); }
    virtual Result visitHeading(const Heading& node) { return defaultVisit(node); }
    virtual Result visitThematicBreak(const ThematicBreak& node) { return defaultVisit(node); }
    virtual Result visitHTMLBlock(const HTMLBlock& node) { return defaultVisit(node); }
    virtual Result visitListItem(const ListItem& node) { return defaultVisit(node); }
    virtual Result visitOrderedList(const OrderedList& node) { return defaultVisit(node); }
    virtual Result visitUnorderedList(const UnorderedList& node) { return defaultVisit(node); }
    virtual Result visitParagraph(const Paragraph& node) { return defaultVisit(node); }
    virtual Result visitBlockDirective(const BlockDirective& node) { return defaultVisit(node); }
    virtual Result visitInlineCode(const InlineCode& node) { return defaultVisit(node); }
    virtual Result visitCustomInline(const CustomInline& node) { return defaultVisit(node); }
    virtual Result visitEmphasis(const Emphasis& node) { return defaultVisit(node); }
    virtual Result visitImage(const Image& node) { return defaultVisit(node); }
    virtual Result visitInlineHTML(const InlineHTML& node) { return defaultVisit(node); }
    virtual Result visitLineBreak(const LineBreak& node) { return defaultVisit(node); }
    virtual Result visitLink(const Link& node) { return defaultVisit(node); }
    virtual Result visitSoftBreak(const SoftBreak& node) { return defaultVisit(node); }
    virtual Result visitStrong(const Strong& node) { return defaultVisit(node); }
    virtual Result visitText(const Text& node) { return defaultVisit(node); }
    virtual Result visitStrikethrough(const Strikethrough& node) { return defaultVisit(node); }
    // Table::Head, Body, Row and Cell have kinds and operations of their own, so overriding
    // visitTable does not change how those nodes are visited when they are reached.
    virtual Result visitTable(const Table& node) { return defaultVisit(node); }
    virtual Result visitTableHead(const Table::Head& node) { return defaultVisit(node); }
    virtual Result visitTableBody(const Table::Body& node) { return defaultVisit(node); }
    virtual Result visitTableRow(const Table::Row& node) { return defaultVisit(node); }
    virtual Result visitTableCell(const Table::Cell& node) { return defaultVisit(node); }
    virtual Result visitSymbolLink(const SymbolLink& node) { return defaultVisit(node); }
    virtual Result visitInlineAttributes(const InlineAttributes& node) { return defaultVisit(node); }
    virtual Result visitDoxygenDiscussion(const DoxygenDiscussion& node) { return defaultVisit(node); }
    virtual Result visitDoxygenNote(const DoxygenNote& node) { return defaultVisit(node); }
    virtual Result visitDoxygenAbstract(const DoxygenAbstract& node) { return defaultVisit(node); }
    // The operation is named visitDoxygenParameter while its kind is doxygenParam; accept and
    // DeclaredOperations pair the two by hand, so renaming either side means changing both
    // switches.
    virtual Result visitDoxygenParameter(const DoxygenParameter& node) { return defaultVisit(node); }
    virtual Result visitDoxygenReturns(const DoxygenReturns& node) { return defaultVisit(node); }
};

// Defined here, once MarkupVisitor is complete, because its body calls the visitor's operations;
// as a member template it is instantiated for each Result in use, such as void for MarkupWalker
// and OptionalNode<Markup> for MarkupRewriter.
template <class Result>
Result Markup::accept(MarkupVisitor<Result>& visitor) const {
    // Second half of the double dispatch: kind() picks the class to wrap dataRef() in, and the
    // virtual call then picks the visitor's override for that class. This switch must list the
    // same kinds as DeclaredOperations::typed; a kind left out here reaches defaultVisit below
    // even when the visitor overrides its operation.
    switch (kind()) {
        case MarkupKind::blockQuote: return visitor.visitBlockQuote(BlockQuote(dataRef()));
        case MarkupKind::codeBlock: return visitor.visitCodeBlock(CodeBlock(dataRef()));
        case MarkupKind::customBlock: return visitor.visitCustomBlock(CustomBlock(dataRef()));
        case MarkupKind::document: return visitor.visitDocument(Document(dataRef()));
        // For example, a node of kind heading arrives at visitHeading as a Heading; a walker that
        // does not override visitHeading lands in defaultVisit, which descends into the heading's
        // children.
        case MarkupKind::heading: return visitor.visitHeading(Heading(dataRef()));
        case MarkupKind::thematicBreak: return visitor.visitThematicBreak(ThematicBreak(dataRef()));
        case MarkupKind::htmlBlock: return visitor.visitHTMLBlock(HTMLBlock(dataRef()));
        case MarkupKind::listItem: return visitor.visitListItem(ListItem(dataRef()));
        case MarkupKind::orderedList: return visitor.visitOrderedList(OrderedList(dataRef()));
        case MarkupKind::unorderedList: return visitor.visitUnorderedList(UnorderedList(dataRef()));
        case MarkupKind::paragraph: return visitor.visitParagraph(Paragraph(dataRef()));
        case MarkupKind::blockDirective: return visitor.visitBlockDirective(BlockDirective(dataRef()));
        case MarkupKind::inlineCode: return visitor.visitInlineCode(InlineCode(dataRef()));
        case MarkupKind::customInline: return visitor.visitCustomInline(CustomInline(dataRef()));
        case MarkupKind::emphasis: return visitor.visitEmphasis(Emphasis(dataRef()));
        case MarkupKind::image: return visitor.visitImage(Image(dataRef()));
        case MarkupKind::inlineHTML: return visitor.visitInlineHTML(InlineHTML(dataRef()));
        case MarkupKind::lineBreak: return visitor.visitLineBreak(LineBreak(dataRef()));
        case MarkupKind::link: return visitor.visitLink(Link(dataRef()));
        // SoftBreakDeleter's override is reached here: the rewriter sends only kinds that Derived
        // declares through accept, so with that rewriter this line is the only case that call
        // reaches, and each soft break comes back as a one-space Text.
        case MarkupKind::softBreak: return visitor.visitSoftBreak(SoftBreak(dataRef()));
        case MarkupKind::strong: return visitor.visitStrong(Strong(dataRef()));
        // SoftBreakDeleter returns a Text for each soft break but leaves visitText alone, and a
        // rewriter takes the node an operation returns as it is, so those new Text nodes are not
        // visited again.
        case MarkupKind::text: return visitor.visitText(Text(dataRef()));
        case MarkupKind::strikethrough: return visitor.visitStrikethrough(Strikethrough(dataRef()));
        case MarkupKind::table: return visitor.visitTable(Table(dataRef()));
        case MarkupKind::tableHead: return visitor.visitTableHead(Table::Head(dataRef()));
        case MarkupKind::tableBody: return visitor.visitTableBody(Table::Body(dataRef()));
        case MarkupKind::tableRow: return visitor.visitTableRow(Table::Row(dataRef()));
        case MarkupKind::tableCell: return visitor.visitTableCell(Table::Cell(dataRef()));
        case MarkupKind::symbolLink: return visitor.visitSymbolLink(SymbolLink(dataRef()));
        case MarkupKind::inlineAttributes: return visitor.visitInlineAttributes(InlineAttributes(dataRef()));
        case MarkupKind::doxygenDiscussion: return visitor.visitDoxygenDiscussion(DoxygenDiscussion(dataRef()));
        case MarkupKind::doxygenNote: return visitor.visitDoxygenNote(DoxygenNote(dataRef()));
        case MarkupKind::doxygenAbstract: return visitor.visitDoxygenAbstract(DoxygenAbstract(dataRef()));
        case MarkupKind::doxygenParam: return visitor.visitDoxygenParameter(DoxygenParameter(dataRef()));
        case MarkupKind::doxygenReturns: return visitor.visitDoxygenReturns(DoxygenReturns(dataRef()));
    }
    // Reached only when kind() holds a value no case names, such as an integer cast to MarkupKind;
    // with no default label in the switch, compilers can warn about an enumerator that lacks a
    // case, which would otherwise end up here too.
    return visitor.defaultVisit(*this);
}

namespace detail {

/// Which operations a visitor type declares itself, found at compile time: a typed operation that
/// Derived (or a class between it and Visitor) overrides has a member pointer of another class.
template <class Derived, class Visitor>
struct DeclaredOperations {
    // &Derived::visitX names whichever declaration name lookup finds first from Derived upward.
    // With no override in between, that is Visitor's own member, of type Result (Visitor::*)(const
    // X&), and the two types match; an override declared in Derived has type Result
    // (Derived::*)(const X&), so they differ and the kind counts as typed. For SoftBreakDeleter,
    // typed(softBreak) is true and typed(text) false. The override must be public, because this
    // outside class cannot take the address of a protected or private one and the expression fails
    // to compile.
    static constexpr bool typed(MarkupKind kind) {
        // Every answer depends only on the two template arguments and the kind; called with a
        // node's kind at run time, it works as an ordinary function whose cost is this switch.
        switch (kind) {
            case MarkupKind::blockQuote:
                // Only Derived and its bases are seen, never a class derived further from Derived;
                // MarkupWalker and MarkupRewriter check typeid(*this) against Derived before
                // relying on this result.
                return !std::is_same_v<decltype(&Derived::visitBlockQuote), decltype(&Visitor::visitBlockQuote)>;
            case MarkupKind::codeBlock:
                return !std::is_same_v<decltype(&Derived::visitCodeBlock), decltype(&Visitor::visitCodeBlock)>;
            case MarkupKind::customBlock:
                return !std::is_same_v<decltype(&Derived::visitCustomBlock), decltype(&Visitor::visitCustomBlock)>;
            case MarkupKind::document:
                return !std::is_same_v<decltype(&Derived::visitDocument), decltype(&Visitor::visitDocument)>;
            case MarkupKind::heading:
                return !std::is_same_v<decltype(&Derived::visitHeading), decltype(&Visitor::visitHeading)>;
            case MarkupKind::thematicBreak:
                return !std::is_same_v<decltype(&Derived::visitThematicBreak), decltype(&Visitor::visitThematicBreak)>;
            case MarkupKind::htmlBlock:
                return !std::is_same_v<decltype(&Derived::visitHTMLBlock), decltype(&Visitor::visitHTMLBlock)>;
            case MarkupKind::listItem:
                return !std::is_same_v<decltype(&Derived::visitListItem), decltype(&Visitor::visitListItem)>;
            case MarkupKind::orderedList:
                return !std::is_same_v<decltype(&Derived::visitOrderedList), decltype(&Visitor::visitOrderedList)>;
            case MarkupKind::unorderedList:
                return !std::is_same_v<decltype(&Derived::visitUnorderedList), decltype(&Visitor::visitUnorderedList)>;
            case MarkupKind::paragraph:
                return !std::is_same_v<decltype(&Derived::visitParagraph), decltype(&Visitor::visitParagraph)>;
            case MarkupKind::blockDirective:
                return !std::is_same_v<decltype(&Derived::visitBlockDirective),
                                       decltype(&Visitor::visitBlockDirective)>;
            case MarkupKind::inlineCode:
                return !std::is_same_v<decltype(&Derived::visitInlineCode), decltype(&Visitor::visitInlineCode)>;
            case MarkupKind::customInline:
                return !std::is_same_v<decltype(&Derived::visitCustomInline), decltype(&Visitor::visitCustomInline)>;
            case MarkupKind::emphasis:
                return !std::is_same_v<decltype(&Derived::visitEmphasis), decltype(&Visitor::visitEmphasis)>;
            case MarkupKind::image:
                return !std::is_same_v<decltype(&Derived::visitImage), decltype(&Visitor::visitImage)>;
            case MarkupKind::inlineHTML:
                return !std::is_same_v<decltype(&Derived::visitInlineHTML), decltype(&Visitor::visitInlineHTML)>;
            case MarkupKind::lineBreak:
                return !std::is_same_v<decltype(&Derived::visitLineBreak), decltype(&Visitor::visitLineBreak)>;
            case MarkupKind::link: return !std::is_same_v<decltype(&Derived::visitLink), decltype(&Visitor::visitLink)>;
            case MarkupKind::softBreak:
                return !std::is_same_v<decltype(&Derived::visitSoftBreak), decltype(&Visitor::visitSoftBreak)>;
            case MarkupKind::strong:
                return !std::is_same_v<decltype(&Derived::visitStrong), decltype(&Visitor::visitStrong)>;
            case MarkupKind::text: return !std::is_same_v<decltype(&Derived::visitText), decltype(&Visitor::visitText)>;
            case MarkupKind::strikethrough:
                return !std::is_same_v<decltype(&Derived::visitStrikethrough), decltype(&Visitor::visitStrikethrough)>;
            case MarkupKind::table:
                return !std::is_same_v<decltype(&Derived::visitTable), decltype(&Visitor::visitTable)>;
            case MarkupKind::tableHead:
                return !std::is_same_v<decltype(&Derived::visitTableHead), decltype(&Visitor::visitTableHead)>;
            case MarkupKind::tableBody:
                return !std::is_same_v<decltype(&Derived::visitTableBody), decltype(&Visitor::visitTableBody)>;
            case MarkupKind::tableRow:
                return !std::is_same_v<decltype(&Derived::visitTableRow), decltype(&Visitor::visitTableRow)>;
            case MarkupKind::tableCell:
                return !std::is_same_v<decltype(&Derived::visitTableCell), decltype(&Visitor::visitTableCell)>;
            case MarkupKind::symbolLink:
                return !std::is_same_v<decltype(&Derived::visitSymbolLink), decltype(&Visitor::visitSymbolLink)>;
            case MarkupKind::inlineAttributes:
                return !std::is_same_v<decltype(&Derived::visitInlineAttributes),
                                       decltype(&Visitor::visitInlineAttributes)>;
            case MarkupKind::doxygenDiscussion:
                return !std::is_same_v<decltype(&Derived::visitDoxygenDiscussion),
                                       decltype(&Visitor::visitDoxygenDiscussion)>;
            case MarkupKind::doxygenNote:
                return !std::is_same_v<decltype(&Derived::visitDoxygenNote), decltype(&Visitor::visitDoxygenNote)>;
            case MarkupKind::doxygenAbstract:
                return !std::is_same_v<decltype(&Derived::visitDoxygenAbstract),
                                       decltype(&Visitor::visitDoxygenAbstract)>;
            case MarkupKind::doxygenParam:
                return !std::is_same_v<decltype(&Derived::visitDoxygenParameter),
                                       decltype(&Visitor::visitDoxygenParameter)>;
            case MarkupKind::doxygenReturns:
                return !std::is_same_v<decltype(&Derived::visitDoxygenReturns),
                                       decltype(&Visitor::visitDoxygenReturns)>;
        }
        // Kinds with no case count as typed, so walkers and rewriters hand them to accept, whose
        // fallback calls defaultVisit by recursion instead of through the cursor or explicit
        // stack; such nodes are still visited, only not iteratively.
        return true;
    }
};

}  // namespace detail

}  // namespace markdown
