// What the formatter prints for block directives (a name, argument lines and a block in braces)
// and for Doxygen commands.
#include "Markdown/Formatter/MarkupFormatter.h"

#include "Markdown/Formatter/Internal/DirectiveArgumentLines.h"
#include "Markdown/Formatter/Internal/FormattedNodeKinds.h"
#include "Markdown/Formatter/Internal/ParserCharacterClasses.h"

namespace markdown {

using formatting::argumentContinuationColumn;
using formatting::argumentLine;
using formatting::argumentLineKeepsParenthesis;

int64_t MarkupFormatter::directiveBraceColumn(const BlockDirective& directive) const {
    // A brace indented four columns or more past the block's indentation would read as code.
    const int64_t column =
        static_cast<int64_t>(linePrefix(directive).size() - formattingOptions.customLinePrefix.size());
    const std::optional<int64_t> continuationColumn = argumentContinuationColumn(directive);
    return continuationColumn && *continuationColumn + 3 < column ? *continuationColumn : column;
}

void MarkupFormatter::visitBlockDirective(const BlockDirective& node) {
    separateBlock(node);
    print("@", node);
    print(node.name(), node);
    const auto& segments = node.argumentText().segments;
    if (!segments.empty()) {
        print("(", node);
        std::string_view last;
        for (std::size_t index = 0; index < segments.size(); ++index) {
            const auto& segment = segments[index];
            last = argumentLine(segment);
            if (index == 0) {
                print(last, node);
            } else {
                printArgumentLine(last, node);
            }
        }
        if (argumentLineKeepsParenthesis(last)) {
            // The closing parenthesis would read back as part of the text: it takes a line of its
            // own, where nothing comes before it.
            queueNewline();
            printWithoutPrefix(")");
        } else {
            print(")", node);
        }
    }
    if (node.childCount() > 0) {
        print(" {", node);
        queueNewline();
        ++directiveDepth_;
        descend(true);
    }
}

void MarkupFormatter::finishBlockDirective(const BlockDirective& node) {
    --directiveDepth_;
    const int64_t braceColumn = directiveBraceColumn(node);
    // A last directive without a block, whose argument lines put its block's indentation more than
    // three columns left of the brace, would take the brace as code: a blank line closes it first.
    const RawMarkup& last = *node.raw().markup->child(node.childCount() - 1);
    if (last.kind() == MarkupKind::blockDirective && last.childCount() == 0) {
        const OptionalNode<Markup> lastChild = node.child(node.childCount() - 1);
        const std::optional<int64_t> lastColumn = argumentContinuationColumn(*lastChild->as<BlockDirective>());
        if (lastColumn && braceColumn - *lastColumn > 3) {
            ensurePendingNewlines(2);
        }
    }
    queueNewline();
    if (braceColumn == static_cast<int64_t>(linePrefix(node).size() - formattingOptions.customLinePrefix.size())) {
        print("}", node);
    } else {
        printWithoutPrefix(formattingOptions.customLinePrefix +
                           std::string(static_cast<std::size_t>(braceColumn), ' ') + "}");
    }
}

void MarkupFormatter::printArgumentLine(std::string_view text, const BlockDirective& node) {
    // A line that continues the arguments is read whole, from its first column: one that begins
    // with the directive's line prefix prints under that prefix, any other one as it is.
    queueNewline();
    const std::string prefix = linePrefix(node);
    if (text.starts_with(prefix)) {
        print(text.substr(prefix.size()), node);
    } else {
        printWithoutPrefix(text);
    }
}

bool MarkupFormatter::continuesDoxygenCommand(const Markup& block) const {
    const OptionalNode<Markup> command = block.parent();
    const int64_t index = block.indexInParent();
    if (!command || index == 0 || !formatting::isDoxygenCommand(command->kind())) {
        return false;
    }
    // Blocks that read apart on consecutive lines: after a block that ends its own last line, any
    // block; after an empty list item, a block that begins unindented; after a paragraph, one that
    // interrupts it.
    const Markup previous = *command->child(index - 1);
    const MarkupKind kind = block.kind();
    if (kind != MarkupKind::paragraph && kind != MarkupKind::heading && kind != MarkupKind::thematicBreak &&
        kind != MarkupKind::codeBlock && kind != MarkupKind::htmlBlock) {
        return false;
    }
    const std::string_view html = kind == MarkupKind::htmlBlock ? block.as<HTMLBlock>()->rawHTML() : "";
    switch (previous.kind()) {
        case MarkupKind::thematicBreak:
        case MarkupKind::heading: return true;
        case MarkupKind::codeBlock: return printsFenced(*previous.as<CodeBlock>());
        case MarkupKind::unorderedList:
        case MarkupKind::orderedList: {
            const RawMarkup& list = *previous.raw().markup;
            const bool endsEmpty = list.childCount() > 0 && list.child(list.childCount() - 1)->childCount() == 0;
            const bool unindented = kind == MarkupKind::codeBlock
                                        ? printsFenced(*block.as<CodeBlock>())
                                        : html.empty() || (html.front() != ' ' && html.front() != '\t');
            return endsEmpty && unindented;
        }
        case MarkupKind::paragraph:
            switch (kind) {
                case MarkupKind::heading: return printsATX(*block.as<Heading>());
                case MarkupKind::thematicBreak: return true;
                case MarkupKind::codeBlock: return printsFenced(*block.as<CodeBlock>());
                case MarkupKind::htmlBlock: {
                    const int htmlKind = formatting::htmlBlockKind(html.substr(0, html.find_first_of("\r\n")));
                    return htmlKind >= 1 && htmlKind <= 6;
                }
                default: return false;
            }
        default: return false;
    }
}

void MarkupFormatter::printDoxygenCommand(const Markup& node, std::string_view name, const std::string* parameter) {
    if (OptionalNode<Markup> parent = node.parent(); parent && node.indexInParent() > 0) {
        const bool previousIsCommand =
            formatting::isDoxygenCommand(formatting::siblingKind(*parent, node.indexInParent() - 1));
        const bool separate = formattingOptions.adjacentDoxygenCommandsSpacing ==
                              Options::AdjacentDoxygenCommandsSpacing::separateParagraphs;
        ensurePendingNewlines(separate || !previousIsCommand ? 2 : 1);
    }
    print(std::string(rawValue(formattingOptions.doxygenCommandPrefix)) + std::string(name) + " ", node);
    if (parameter) {
        print(*parameter + " ", node);
    }
    // The parser reads the command's text from here as the start of a line.
    printer_.setLineStart(true, false);
    descend();
}

void MarkupFormatter::visitDoxygenDiscussion(const DoxygenDiscussion& node) {
    printDoxygenCommand(node, "discussion", nullptr);
}
void MarkupFormatter::visitDoxygenNote(const DoxygenNote& node) { printDoxygenCommand(node, "note", nullptr); }
void MarkupFormatter::visitDoxygenAbstract(const DoxygenAbstract& node) {
    printDoxygenCommand(node, "abstract", nullptr);
}
void MarkupFormatter::visitDoxygenParameter(const DoxygenParameter& node) {
    printDoxygenCommand(node, "param", &node.name());
}
void MarkupFormatter::visitDoxygenReturns(const DoxygenReturns& node) { printDoxygenCommand(node, "returns", nullptr); }

}  // namespace markdown
