// The output machinery of the Markdown formatter: newlines asked for and written before the next
// print, each followed by the line prefix of what comes next, lengths counted in user-perceived
// characters, and text soft-wrapped at a line limit.
#pragma once

#include "Markdown/Formatter/MarkupFormatterOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace markdown {

class Markup;
class MarkupFormatter;

/// Text printed line by line. A print never writes a newline itself: newlines are queued, and the
/// next print writes them, each followed by the line prefix of the element it belongs to.
class LinePrinter {
public:
    /// Counters of the output so far; lengths are user-perceived characters.
    struct State {
        int64_t currentLength = 0;
        int64_t queuedNewlines = 0;
        int64_t newlineStreak = 0;
        int64_t lastLineLength = 0;
        int64_t lineNumber = 0;

    private:
        friend class LinePrinter;
        friend class MarkupFormatter;
        std::size_t resultBytes = 0;
        /// The next text begins a line of block content (after a line prefix or a list marker).
        bool atLineStart = true;
        bool afterListMarker = false;
    };

    /// What gives the line prefix of the element a print belongs to, asked only when a line begins.
    class Prefixes {
    public:
        /// The prefix, valid until the next question.
        virtual const std::string& linePrefixOf(const Markup& element) const = 0;

    protected:
        ~Prefixes() = default;
    };

    /// The length of a text in user-perceived characters (extended grapheme clusters).
    static int64_t characterCount(std::string_view text);

    const std::string& result() const { return result_; }
    /// The output, taken out of the printer, which starts again from an empty one.
    std::string takeResult() {
        state_ = State();
        return std::exchange(result_, std::string());
    }
    /// Starts again from an empty output, keeping the memory it had.
    void clear() {
        result_.clear();
        state_ = State();
    }
    const State& state() const { return state_; }

    /// Asks for newlines until at least `atLeast` stand between the last text and the next.
    void ensurePendingNewlines(int64_t atLeast);
    void queueNewline() { ++state_.queuedNewlines; }
    /// Writes the queued newlines, each followed by the element's line prefix.
    void addressPendingNewlines(const Markup& element, const Prefixes& prefixes) {
        if (state_.queuedNewlines > 0) {
            writeQueuedNewlines(element, prefixes);
        }
    }
    void print(std::string_view text, const Markup& element, const Prefixes& prefixes) {
        printCounted(text, lengthOf(text), element, prefixes);
    }
    /// Prints text whose length in user-perceived characters is known.
    void printCounted(std::string_view text, int64_t length, const Markup& element, const Prefixes& prefixes);
    /// Prints each line of a text (split at line feeds, a final one ending the last line), each
    /// followed by a queued newline, under the element's line prefix.
    void printLines(std::string_view text, const Markup& element, const Prefixes& prefixes);
    /// Prints text at the very start of a line: the queued newlines are written without a prefix.
    void printWithoutPrefix(std::string_view text);
    /// Prints text that may begin a line of block content, escaping what would open a block there.
    void printContent(std::string_view text, const Markup& element, const Prefixes& prefixes);
    /// Prints as printContent does the text that `write` appends to the output (given the output,
    /// about `sizeHint` bytes), with no copy of the text of its own.
    template <class Write>
    void printContentWritten(const Markup& element, const Prefixes& prefixes, std::size_t sizeHint, Write&& write) {
        addressPendingNewlines(element, prefixes);
        if (result_.empty()) {
            const std::string& prefix = prefixes.linePrefixOf(element);
            append(prefix, lengthOf(prefix));
        }
        const std::size_t begin = result_.size();
        makeRoom(sizeHint);
        write(result_);
        finishWritten(begin);
    }
    /// Prints text as content, breaking its lines at spaces to keep within `limit` when one is given.
    void softWrapPrint(std::string_view text, const Markup& element, const Prefixes& prefixes,
                       const MarkupFormatterOptions::PreferredLineLimit* limit);
    /// Whether the next text begins a line of block content, and does so right after a list marker.
    void setLineStart(bool atLineStart, bool afterListMarker);
    /// Takes back the spaces and tabs that end the output.
    void dropTrailingWhitespace();
    /// Takes back what was printed since `saved`.
    void restoreState(const State& saved);
    /// Whether the output's first `bytes` bytes end with a space or a tab.
    bool endsWithSpace(std::size_t bytes) const;
    /// Whether lengths are counted: a printer whose lengths nobody reads (a table cell's, under no
    /// line limit, measured whole afterwards) leaves them at zero.
    void setCountsLengths(bool counts) { countsLengths_ = counts; }

private:
    int64_t lengthOf(std::string_view text) const { return countsLengths_ ? characterCount(text) : 0; }
    void writeQueuedNewlines(const Markup& element, const Prefixes& prefixes);
    /// Makes room in the output for `bytes` more.
    void makeRoom(std::size_t bytes) {
        if (result_.size() + bytes > result_.capacity()) {
            grow(bytes);
        }
    }
    /// Grows the output's memory to hold `bytes` more.
    void grow(std::size_t bytes);
    /// Counts the content written to the output from `begin` as printed, escaping it first where it
    /// would open a block.
    void finishWritten(std::size_t begin);
    void append(std::string_view text, int64_t length);

    std::string result_;
    State state_;
    bool countsLengths_ = true;
};

}  // namespace markdown
