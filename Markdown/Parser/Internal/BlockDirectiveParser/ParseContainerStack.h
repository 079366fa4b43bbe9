// The pre-parser's line dispatch: one pass over the lines decides, for each, which containers it
// closes, whether it opens a directive or a Doxygen command, and which container takes it.
#pragma once

#include "Markdown/Base/ParseOptions.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/LazySplitLines.h"
#include "Markdown/Parser/Internal/BlockDirectiveParser/ParseContainer.h"

#include <cstdint>
#include <optional>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace markdown {

class ParseContainerStack {
public:
    /// Feeds every line, in order, then closes every open container: the tree holds the finished
    /// root. Of the options only parseMinimalDoxygen matters here.
    template <std::ranges::input_range Lines>
    ParseContainerStack(Lines&& lines, ParseOptions options) : options_(options) {
        if constexpr (std::is_same_v<std::remove_cvref_t<Lines>, LazySplitLines>) {
            acceptAll(lines);
        } else {
            for (auto&& line : lines) {
                accept(TrimmedLine(line));
            }
        }
        while (stack_.size() > 1) {
            closeTop();
        }
    }

    const ParseContainerTree& tree() const& { return tree_; }
    ParseContainerTree tree() && { return std::move(tree_); }

    /// A directive opening on `line`, unless the line is code where it stands.
    std::optional<PendingBlockDirective> parseBlockDirectiveOpening(const TrimmedLine& line) const;
    /// A Doxygen command opening on `line` with the line's remainder: only with parseMinimalDoxygen,
    /// outside every directive's block, and not on code.
    std::optional<std::pair<PendingDoxygenCommand, TrimmedLine>> parseDoxygenCommandOpening(
        const TrimmedLine& line) const;

private:
    /// Every line of `lines`, as accept() takes them one by one; the lines that a line run on the top
    /// would only append are appended together.
    void acceptAll(const LazySplitLines& lines);
    /// The lines that may do more than join the line run on the top: nothing when the top is not a
    /// line run whose lines are only appended to it.
    std::optional<LazySplitLines::Iterator::LineStops> linesThatEndAppending() const;
    void accept(TrimmedLine line);
    /// The top line of a directive's header or block goes to the directive.
    void acceptIntoDirective(TrimmedLine line);
    /// Places the text the lines of the directive on the top hold: the text after its header and
    /// after its "{" as the first lines of its block once that opens (`textAfterHeader`,
    /// `pendingLine`), and the text after its "}" after it (`trailingLine`).
    void placeTopDirectiveText();

    ParseContainer& top() { return tree_.containers[stack_.back()]; }
    const ParseContainer& top() const { return tree_.containers[stack_.back()]; }
    const ParseContainer* parentOfTop() const {
        return stack_.size() > 1 ? &tree_.containers[stack_[stack_.size() - 2]] : nullptr;
    }

    /// Appends the top to the children of the container below it. A directive closed while it
    /// still holds the text after its header is followed by that text as a line run of its own.
    void closeTop();
    void push(ParseContainer&& container);
    void pushLineRun(TrimmedLine line);
    /// Puts a new state of the top directive in place.
    void replaceTopDirective(PendingBlockDirective directive);

    /// Whether a directive on the stack is reading its block.
    bool isInBlockDirective() const { return openBlockCount_ > 0; }
    bool isCodeFenceOrIndentedCodeBlock(const TrimmedLine& line) const;
    void updateIndentation(const TrimmedLine& line);

    ParseOptions options_;
    ParseContainerTree tree_;
    /// Positions in tree_ of the open containers; the root is always at the bottom.
    std::vector<std::size_t> stack_{0};
    /// How many directives on the stack are in state contents.
    int64_t openBlockCount_ = 0;
};

}  // namespace markdown
