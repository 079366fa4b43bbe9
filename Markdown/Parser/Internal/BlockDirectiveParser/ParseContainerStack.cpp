#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainerStack.h"

#include "Markdown/Infrastructure/FatalError.h"

namespace markdown {

namespace {

using State = PendingBlockDirective::ParseState;
using Kind = ParseContainer::Kind;

bool isReadingBlock(const ParseContainer& container) {
    return container.kind == Kind::blockDirective && container.directive()->parseState == State::contents;
}

}  // namespace

void ParseContainerStack::push(ParseContainer&& container) {
    if (container.kind == Kind::root) {
        fatalError("Cannot push additional document containers onto the parse container stack");
    }
    openBlockCount_ += isReadingBlock(container);
    tree_.containers.push_back(std::move(container));
    stack_.push_back(tree_.containers.size() - 1);
}

void ParseContainerStack::pushLineRun(TrimmedLine line) {
    push(tree_.lineRun(std::move(line)));
}

void ParseContainerStack::closeTop() {
    precondition(stack_.size() > 1, "The root container cannot be closed");
    const std::size_t closed = stack_.back();
    stack_.pop_back();
    openBlockCount_ -= isReadingBlock(tree_.containers[closed]);
    ParseContainer& parent = top();
    if (parent.kind == Kind::lineRun) {
        fatalError("Line runs cannot have children");
    }
    if (parent.kind == Kind::doxygenCommand) {
        fatalError("Doxygen commands cannot have children");
    }
    tree_.appendChild(stack_.back(), closed);
    if (PendingBlockDirective* directive = tree_.containers[closed].directive();
        directive && directive->textAfterHeader) {
        // No block followed the header: its text comes after the directive.
        ParseContainer run = tree_.lineRun(std::move(*directive->textAfterHeader));
        directive->textAfterHeader.reset();
        tree_.containers.push_back(std::move(run));
        tree_.appendChild(stack_.back(), tree_.containers.size() - 1);
    }
}

void ParseContainerStack::replaceTopDirective(PendingBlockDirective directive) {
    ParseContainer& container = top();
    openBlockCount_ -= isReadingBlock(container);
    *container.directive() = std::move(directive);
    openBlockCount_ += isReadingBlock(container);
}

bool ParseContainerStack::isCodeFenceOrIndentedCodeBlock(const TrimmedLine& line) const {
    const ParseContainer& container = top();
    const int64_t adjustment = container.indentationAdjustment(parentOfTop());
    return line.indentationColumnCount() - adjustment > 3 || line.isProbablyCodeFence() ||
           (container.kind == Kind::lineRun && container.isInCodeFence);
}

void ParseContainerStack::updateIndentation(const TrimmedLine& line) {
    ParseContainer* parent = stack_.size() > 1 ? &tree_.containers[stack_[stack_.size() - 2]] : nullptr;
    top().updateIndentation(parent, line);
}

std::optional<PendingBlockDirective> ParseContainerStack::parseBlockDirectiveOpening(const TrimmedLine& line) const {
    if (!line.startsAfterWhitespace("@") || isCodeFenceOrIndentedCodeBlock(line)) {
        return std::nullopt;
    }
    return PendingBlockDirective::opening(line);
}

std::optional<std::pair<PendingDoxygenCommand, TrimmedLine>> ParseContainerStack::parseDoxygenCommandOpening(
    const TrimmedLine& line) const {
    if (!options_.contains(ParseOptions::parseMinimalDoxygen) || isInBlockDirective()) {
        return std::nullopt;
    }
    if (!line.startsAfterWhitespace("@") && !line.startsAfterWhitespace("\\")) {
        return std::nullopt;
    }
    if ((top().kind == Kind::lineRun && top().isInCodeFence) || isCodeFenceOrIndentedCodeBlock(line)) {
        return std::nullopt;
    }
    return PendingDoxygenCommand::opening(line);
}

std::optional<LazySplitLines::Iterator::LineStops> ParseContainerStack::linesThatEndAppending() const {
    const ParseContainer& container = top();
    if (container.kind != Kind::lineRun) {
        return std::nullopt;
    }
    // A line run inside a directive's block measures its lines against the directive's content
    // indentation, which the first line that is not blank fixes while the block is read.
    const ParseContainer* parent = parentOfTop();
    if (parent->kind == Kind::blockDirective &&
        (parent->directive()->parseState != State::contents || !parent->directive()->innerIndentationColumnCount)) {
        return std::nullopt;
    }
    // Inside a code fence only a fence line, or a line that leaves the list item the fence is in,
    // changes anything. Elsewhere a blank line or any other line that starts with none of these
    // bytes opens, closes and fixes nothing unless a fence opens a list item on it: "@" opens
    // directives and commands, a backslash commands, "}" closes a block when one is open, and "`"
    // or "~" may open a fence.
    if (container.isInCodeFence) {
        return LazySplitLines::Iterator::LineStops{"`~", container.codeFenceIndentation, false};
    }
    const bool commands = options_.contains(ParseOptions::parseMinimalDoxygen);
    if (isInBlockDirective()) {
        return LazySplitLines::Iterator::LineStops{commands ? "@\\}`~" : "@}`~", 0, true};
    }
    return LazySplitLines::Iterator::LineStops{commands ? "@\\`~" : "@`~", 0, true};
}

void ParseContainerStack::acceptAll(const LazySplitLines& lines) {
    for (LazySplitLines::Iterator line = lines.begin(); !(line == std::default_sentinel);) {
        if (const std::optional<LazySplitLines::Iterator::LineStops> stops = linesThatEndAppending()) {
            const LazySplitLines::Iterator::PassedLines passed = line.passLinesUntil(*stops);
            if (passed.count > 0) {
                top().lines().append(passed, line.source());
                continue;
            }
            // A line that starts with "`" or "~" opens, closes and fixes nothing here either: the
            // run takes it, and a fence line turns the run's fence on or off.
            const TrimmedLine next = *line;
            if (next.startsAfterWhitespace("`") || next.startsAfterWhitespace("~")) {
                ParseContainer& run = top();
                run.followCodeFence(next);
                run.lines().push_back(next);
                ++line;
                continue;
            }
        }
        accept(*line);
        ++line;
    }
}

void ParseContainerStack::accept(TrimmedLine line) {
    if (top().kind == Kind::lineRun) {
        top().endCodeFenceLeftBy(line);
    }
    // A blank line ends a command, and a directive that is not inside its arguments or block.
    if (line.restIsBlank()) {
        if (top().kind == Kind::doxygenCommand) {
            closeTop();
        } else if (top().kind == Kind::blockDirective) {
            const State state = top().directive()->parseState;
            if (state == State::argumentsStart || state == State::contentsStart || state == State::done) {
                closeTop();
            }
        }
    }

    if (auto opening = parseDoxygenCommandOpening(line)) {
        if (stack_.size() > 1) {
            closeTop();
        }
        push(tree_.doxygenCommand(std::move(opening->first), std::move(opening->second)));
        return;
    }

    updateIndentation(line);

    // A closing brace closes everything above the innermost directive that reads its block; that
    // directive then takes the line below.
    if (line.startsAfterWhitespace("}") && !isCodeFenceOrIndentedCodeBlock(line)) {
        for (std::size_t depth = stack_.size(); depth-- > 1;) {
            const ParseContainer& container = tree_.containers[stack_[depth]];
            if (container.kind == Kind::blockDirective && (container.directive()->parseState == State::contents ||
                                                           container.directive()->parseState == State::contentsEnd)) {
                while (stack_.size() - 1 > depth) {
                    closeTop();
                }
                break;
            }
        }
    }

    if (std::optional<PendingBlockDirective> directive = parseBlockDirectiveOpening(line)) {
        const ParseContainer& current = top();
        if ((current.kind == Kind::blockDirective && current.directive()->parseState != State::contents) ||
            current.kind == Kind::lineRun || current.kind == Kind::doxygenCommand) {
            closeTop();
        }
        push(tree_.blockDirective(std::move(*directive)));
        placeTopDirectiveText();
        return;
    }

    switch (top().kind) {
        case Kind::doxygenCommand:
            top().command()->addLine(line);
            top().lines().push_back(std::move(line));
            return;
        case Kind::blockDirective: acceptIntoDirective(std::move(line)); return;
        case Kind::lineRun:
            top().followCodeFence(line);
            top().lines().push_back(std::move(line));
            return;
        case Kind::root: pushLineRun(std::move(line)); return;
    }
}

void ParseContainerStack::acceptIntoDirective(TrimmedLine line) {
    // The attempt works on a copy; the argument pieces, which an attempt only ever appends to, move
    // over instead of being copied for every line of a long argument list.
    PendingBlockDirective& current = *top().directive();
    std::vector<TrimmedLine::Lex> pieces = std::move(current.argumentsText);
    const std::size_t piecesBefore = pieces.size();
    PendingBlockDirective attempt = current;
    attempt.argumentsText = std::move(pieces);
    bool accepted = false;
    switch (attempt.parseState) {
        case State::argumentsText: accepted = attempt.parseArgumentsText(line); break;
        case State::done: break;
        case State::argumentsStart:
        case State::argumentsEnd:
        case State::contentsStart:
        case State::contents:
        case State::contentsEnd:
            if (isCodeFenceOrIndentedCodeBlock(line)) {
                break;
            }
            if (attempt.parseState == State::argumentsStart) {
                accepted = attempt.parseArgumentsStart(line);
            } else if (attempt.parseState == State::argumentsEnd) {
                accepted = attempt.parseArgumentsEnd(line);
            } else if (attempt.parseState == State::contentsStart) {
                accepted = attempt.parseContentsStart(line);
            } else {
                accepted = attempt.parseContentsEnd(line);
            }
            break;
        default: fatalError("A closed block directive container cannot accept further lines of content.");
    }
    // A content line ending in "}" is refused, yet closes the block with its text inside it.
    if (accepted || attempt.pendingLine || attempt.trailingLine) {
        replaceTopDirective(std::move(attempt));
        placeTopDirectiveText();
        return;
    }
    // Refused: the directive stays as it stood before the attempt.
    attempt.argumentsText.resize(piecesBefore);
    current.argumentsText = std::move(attempt.argumentsText);
    if (attempt.parseState != State::contents && attempt.parseState != State::contentsEnd) {
        // The text after the header, with no block after it, and the line it is refused for
        // follow the directive together.
        std::optional<TrimmedLine> textAfterHeader = std::exchange(current.textAfterHeader, std::nullopt);
        closeTop();
        if (textAfterHeader) {
            pushLineRun(std::move(*textAfterHeader));
            top().followCodeFence(line);
            top().lines().push_back(std::move(line));
            return;
        }
    }
    pushLineRun(std::move(line));
}

void ParseContainerStack::placeTopDirectiveText() {
    PendingBlockDirective& directive = *top().directive();
    const bool blockOpened = directive.parseState == State::contents || directive.parseState == State::done;
    std::optional<TrimmedLine> textAfterHeader;
    if (blockOpened) {
        textAfterHeader = std::exchange(directive.textAfterHeader, std::nullopt);
    }
    std::optional<TrimmedLine> pendingLine = std::exchange(directive.pendingLine, std::nullopt);
    std::optional<TrimmedLine> trailingLine = std::exchange(directive.trailingLine, std::nullopt);
    const bool done = directive.parseState == State::done;
    // The block's first lines: the text after the header, then the text after "{" (or the whole
    // content of a one-line block).
    if (textAfterHeader && pendingLine) {
        push(tree_.lineRun(std::move(*textAfterHeader), std::move(*pendingLine)));
    } else if (textAfterHeader || pendingLine) {
        pushLineRun(std::move(textAfterHeader ? *textAfterHeader : *pendingLine));
    }
    if (!done) {
        return;
    }
    if (top().kind == Kind::lineRun) {
        closeTop();
    }
    closeTop();
    if (trailingLine) {
        // Text after the directive: the directive ends, the text follows it.
        pushLineRun(std::move(*trailingLine));
    }
}

}  // namespace markdown
