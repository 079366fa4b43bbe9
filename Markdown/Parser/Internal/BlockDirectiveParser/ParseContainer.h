// The containers the pre-parser sorts lines into: the document root, block directives, Doxygen
// commands and runs of ordinary Markdown lines.
#pragma once

#include "Markdown/Parser/Internal/BlockDirectiveParser/LineSequence.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/PendingBlockDirective.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/PendingDoxygenCommand.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/StableStore.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace markdown {

struct ParseContainer {
    enum class Kind : uint8_t { root, lineRun, blockDirective, doxygenCommand };

    Kind kind = Kind::root;
    /// A line run's last line left a code fence open.
    bool isInCodeFence = false;
    /// The run of an open fence that opened a list item's content: only a line of the same character,
    /// at least as long, closes it. Any other fence is closed by any fence line.
    TrimmedLine::CodeFenceRun listItemCodeFence;
    /// The column of an open fence that opened a list item's content, 0 for any other fence: a line
    /// that is not blank and is indented less leaves the item, which ends the fence.
    int64_t codeFenceIndentation = 0;
    /// The lines of a line run or of a Doxygen command (the first being the remainder of the
    /// command's opening line), the directive of a blockDirective, the command of a doxygenCommand:
    /// kept apart, in the ParseContainerTree that holds the container, so that containers stay small.
    LineSequence* lines_ = nullptr;
    PendingBlockDirective* directive_ = nullptr;
    PendingDoxygenCommand* command_ = nullptr;
    /// The children of the root and of a blockDirective, as positions in their ParseContainerTree:
    /// the first and last child, and the next child of this one's parent (kNone for none).
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t firstChild = kNone;
    std::size_t lastChild = kNone;
    std::size_t nextSibling = kNone;

    /// The lines of a line run or a Doxygen command; no other container has lines.
    LineSequence& lines() { return *lines_; }
    const LineSequence& lines() const { return *lines_; }
    PendingBlockDirective* directive() { return directive_; }
    const PendingBlockDirective* directive() const { return directive_; }
    PendingDoxygenCommand* command() { return command_; }
    const PendingDoxygenCommand* command() const { return command_; }

    /// Follows a line run's code fence through `line`, appended to the run: a fence line closes an
    /// open fence and opens one otherwise, and so does a fence that opens a list item's content,
    /// which holds only the item's lines and closes as CommonMark closes it; a line that leaves that
    /// item ends the fence first.
    void followCodeFence(const TrimmedLine& line);
    /// Ends a line run's fence that opened a list item's content when `line` leaves the item.
    void endCodeFenceLeftBy(const TrimmedLine& line) {
        if (isInCodeFence && line.indentationColumnCount() < codeFenceIndentation && !line.restIsBlank()) {
            isInCodeFence = false;
        }
    }

    /// The indentation (columns) the container's lines are measured against: 0 for the root, the
    /// content indentation of a directive or command (their opening line's until it is known),
    /// and, for a line run, that of its parent.
    int64_t indentationAdjustment(const ParseContainer* parent) const;
    /// A directive (the container itself, or the parent of a line run or command) that does not
    /// know its content indentation yet takes it from `line` when the line is not blank.
    void updateIndentation(ParseContainer* parent, const TrimmedLine& line);
};

/// The containers of one parse, each one stored once; children refer to them by position. The root
/// is at position 0. Nothing in it is recursive, so trees of any depth are built, read and freed
/// without recursion. Containers, directives and commands stay where they are put: a new one never
/// moves the others.
struct ParseContainerTree {
    StableStore<ParseContainer> containers;
    StableStore<LineSequence> lineSequences;
    StableStore<PendingBlockDirective> directives;
    StableStore<PendingDoxygenCommand> commands;

    ParseContainerTree() { containers.push_back(ParseContainer{}); }

    const ParseContainer& root() const { return containers.front(); }

    /// New containers, not yet in the tree, whose lines, directive or command the tree keeps.
    ParseContainer lineRun(TrimmedLine line);
    /// A run of two lines handed over as they are, which need not be consecutive input lines.
    ParseContainer lineRun(TrimmedLine first, TrimmedLine second);
    ParseContainer blockDirective(PendingBlockDirective&& directive);
    ParseContainer doxygenCommand(PendingDoxygenCommand&& command, TrimmedLine remainder);

    /// Makes the container at `child` the last child of the one at `parent`.
    void appendChild(std::size_t parent, std::size_t child) {
        ParseContainer& container = containers[parent];
        if (container.lastChild == ParseContainer::kNone) {
            container.firstChild = child;
        } else {
            containers[container.lastChild].nextSibling = child;
        }
        container.lastChild = child;
    }

    /// The outline of the container at `index` and everything below it, for diagnostics:
    /// "* Root Document", "* Line Run" with each line's rest quoted, "* Block directive 'Name'"
    /// with its argument pieces, "* Doxygen command 'note'" with its lines; children 4 spaces
    /// further in.
    std::string debugDescription(std::size_t index = 0) const;
};

}  // namespace markdown
