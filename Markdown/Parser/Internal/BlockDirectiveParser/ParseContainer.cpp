/*
 * Builds the pre-parser tree's containers, follows whether a line run is inside a code fence,
 * works out the indentation each container's content is measured from, and prints a subtree as an
 * indented outline. Each factory stores the container's lines, directive or command in the tree's
 * storage and keeps a pointer to the stored element. Fence state is fed line by line through
 * followCodeFence, starting with the lines a run is created with.
 */
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainer.h"

#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"

#include <algorithm>
#include <cstdio>

namespace markdown {

ParseContainer ParseContainerTree::lineRun(TrimmedLine line) {
    ParseContainer container;
    container.kind = ParseContainer::Kind::lineRun;
    // The fence state is taken from the line before it is moved into the sequence.
    container.followCodeFence(line);
    container.lines_ = &lineSequences.push_back(LineSequence(std::move(line)));
    return container;
}

ParseContainer ParseContainerTree::lineRun(TrimmedLine first, TrimmedLine second) {
    ParseContainer container;
    container.kind = ParseContainer::Kind::lineRun;
    container.followCodeFence(first);
    // Both lines are followed in order, so a fence opened on the first can close on the second.
    container.followCodeFence(second);
    container.lines_ = &lineSequences.push_back(LineSequence(std::move(first), std::move(second)));
    return container;
}

ParseContainer ParseContainerTree::blockDirective(PendingBlockDirective&& directive) {
    ParseContainer container;
    container.kind = ParseContainer::Kind::blockDirective;
    container.directive_ = &directives.push_back(std::move(directive));
    return container;
}

ParseContainer ParseContainerTree::doxygenCommand(PendingDoxygenCommand&& command, TrimmedLine remainder) {
    ParseContainer container;
    container.kind = ParseContainer::Kind::doxygenCommand;
    container.command_ = &commands.push_back(std::move(command));
    // `remainder` becomes the command's first line; no code fence is followed for it.
    container.lines_ = &lineSequences.push_back(LineSequence(std::move(remainder)));
    return container;
}

void ParseContainer::followCodeFence(const TrimmedLine& line) {
    endCodeFenceLeftBy(line);
    if (isInCodeFence) {
        // An indentation of 0 marks an ordinary fence, which any likely fence line closes;
        // otherwise the fence opened in a list item's content, and only a line closing that run at
        // that column ends it.
        isInCodeFence = codeFenceIndentation == 0 ? !line.isProbablyCodeFence()
                                                  : !line.closesCodeFence(listItemCodeFence, codeFenceIndentation);
    } else if (line.isProbablyCodeFence()) {
        isInCodeFence = true;
        codeFenceIndentation = 0;
    } else if (const std::optional<TrimmedLine::ListItemCodeFence> fence = line.listItemCodeFence()) {
        isInCodeFence = true;
        codeFenceIndentation = fence->column;
        listItemCodeFence = fence->run;
    }
}

int64_t ParseContainer::indentationAdjustment(const ParseContainer* parent) const {
    switch (kind) {
        case Kind::root: return 0;
        // A run takes its parent's adjustment; the parent is asked with no parent of its own, so
        // this never looks more than one level up.
        case Kind::lineRun: return parent ? parent->indentationAdjustment(nullptr) : 0;
        case Kind::blockDirective: {
            const PendingBlockDirective& pending = *directive();
            // Until a non-blank inner line sets the inner indentation, the directive's own column
            // is used.
            return pending.innerIndentationColumnCount.value_or(pending.atIndentationColumnCount);
        }
        case Kind::doxygenCommand: {
            const PendingDoxygenCommand& pending = *command();
            return pending.innerIndentation.value_or(pending.atSignIndentation);
        }
    }
    return 0;
}

void ParseContainer::updateIndentation(ParseContainer* parent, const TrimmedLine& line) {
    switch (kind) {
        case Kind::root: return;
        case Kind::lineRun:
        case Kind::doxygenCommand:
            if (parent) {
                parent->updateIndentation(nullptr, line);
            }
            return;
        case Kind::blockDirective: {
            PendingBlockDirective& pending = *directive();
            // Runs and commands forward the line one level only; here only the first non-blank
            // line sets the inner indentation, and later lines leave it as it is.
            if (!pending.innerIndentationColumnCount && !line.restIsBlank()) {
                pending.innerIndentationColumnCount = line.indentationColumnCount();
            }
            return;
        }
    }
}

namespace {

/// In double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        switch (c) {
            case '"': result += "\\\""; break;
            case '\'': result += "\\'"; break;
            case '\\': result += "\\\\"; break;
            case '\t': result += "\\t"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '\0': result += "\\0"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(c));
                    result += escape;
                } else {
                    result.push_back(c);
                }
        }
    }
    result.push_back('"');
    return result;
}

/// Writes texts at an indentation: a line break inside a printed text, or one asked for before
/// it, starts a new line at the current indentation.
class OutlinePrinter {
public:
    std::string output;
    std::size_t indentation = 0;

    void breakLine() { ++pendingBreaks_; }

    void print(std::string_view text) {
        // The pre-parser's splitter is used, so CR, VT, FF and the Unicode breaks start new lines
        // too; an empty text still gives one empty piece, so queued breaks are written.
        const std::vector<std::string_view> pieces = LazySplitLines::split(text);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                ++pendingBreaks_;
            }
            // Breaks are written only when text follows, at the indentation current then: with
            // indentation 4, one queued break and text "a\nb", the output gains "\n    a\n    b".
            for (; pendingBreaks_ > 0; --pendingBreaks_) {
                output += '\n';
                output.append(indentation, ' ');
            }
            output += pieces[i];
        }
    }

    /// `text` on a line of its own, `extra` spaces further in.
    void printLine(std::string_view text, std::size_t extra) {
        indentation += extra;
        breakLine();
        print(text);
        indentation -= extra;
    }

private:
    std::size_t pendingBreaks_ = 0;
};

}  // namespace

std::string ParseContainerTree::debugDescription(std::size_t index) const {
    OutlinePrinter printer;
    // Pre-order with an explicit stack of (container, depth below `index`).
    std::vector<std::pair<std::size_t, std::size_t>> pending{{index, 0}};
    bool first = true;
    while (!pending.empty()) {
        const auto [position, depth] = pending.back();
        pending.pop_back();
        const ParseContainer& container = containers[position];
        // Each level is four spaces deeper; the first container gets no leading break, so the
        // outline starts without an empty line.
        printer.indentation = depth * 4;
        if (!first) {
            printer.breakLine();
        }
        first = false;
        switch (container.kind) {
            case ParseContainer::Kind::root: printer.print("* Root Document"); break;
            case ParseContainer::Kind::lineRun:
                printer.print("* Line Run");
                for (const TrimmedLine& line : container.lines()) {
                    printer.printLine(quoted(line.rest()), 4);
                }
                break;
            case ParseContainer::Kind::blockDirective: {
                const PendingBlockDirective& directive = *container.directive();
                printer.print("* Block directive '" + std::string(directive.name) + "'");
                if (!directive.argumentsText.empty()) {
                    printer.printLine("Arguments Text:", 2);
                    std::string pieces;
                    for (const TrimmedLine::Lex& piece : directive.argumentsText) {
                        // quoted() escapes line feeds inside a piece, so the only breaks here are
                        // the joins, and printLine puts each piece on its own line.
                        pieces += (pieces.empty() ? "" : "\n") + quoted(piece.text);
                    }
                    printer.printLine(pieces, 4);
                }
                break;
            }
            case ParseContainer::Kind::doxygenCommand:
                printer.print("* Doxygen command " + container.command()->kindDescription());
                for (const TrimmedLine& line : container.lines()) {
                    printer.printLine(quoted(line.rest()), 4);
                }
                break;
        }
        const std::size_t firstPending = pending.size();
        for (std::size_t child = container.firstChild; child != ParseContainer::kNone;
             child = containers[child].nextSibling) {
            pending.emplace_back(child, depth + 1);
        }
        // Children are pushed in sibling order, then reversed so the first child is on top: for
        // root children A, B the stack becomes B, A and A is printed next.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstPending), pending.end());
    }
    return printer.output;
}

}  // namespace markdown
