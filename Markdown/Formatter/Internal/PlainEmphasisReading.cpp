// The parser's inline reading of a line of plain words and emphasis delimiters: texts, backslash
// escapes and delimiter runs, then the runs paired from the first closer on, each closer with the
// nearest opener it may take, as the parser pairs them.
#include "Markdown/Formatter/Internal/PlainEmphasisReading.h"

#include "Markdown/Base/RawMarkupData.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace markdown::formatting {

namespace {

// ASCII only, so each byte of a multi-byte character is neither a letter nor a digit here and
// fails isReadHere, and plainEmphasisOutline rejects the line.
bool isAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// Whether the character may stand in a line read here.
bool isReadHere(char c) { return isAlphanumeric(c) || c == ' ' || c == '\\' || c == '*' || c == '_'; }

/// The parser's classes of the characters beside a delimiter run: a line's ends count as white space.
bool isSpace(int c) { return c == ' ' || c == '\n'; }
// Only the three punctuation characters that isReadHere lets into a line need to be known, and a
// backslash escapes only these.
bool isPunctuation(int c) { return c == '\\' || c == '*' || c == '_'; }

// Index sentinel for no node or no delimiter in the index-linked lists below.
constexpr int32_t none = -1;

/// An inline of the line: a text (a delimiter run among them) or an emphasis, in a list of siblings.
struct Inline {
    // A view into the line, shortened from its end as insertEmphasis uses delimiters; empty for an
    // emphasis.
    std::string_view text;
    MarkupKind kind = MarkupKind::text;
    // Sibling and child links are indices into nodes_, so pushing new nodes never leaves a link
    // dangling.
    int32_t previous = none;
    int32_t next = none;
    int32_t firstChild = none;
    int32_t lastChild = none;
};

/// A delimiter run that can open or close, on the stack of such runs.
struct Delimiter {
    // Index in nodes_ of the text that holds this run.
    int32_t node = none;
    char character = 0;
    bool canOpen = false;
    bool canClose = false;
    // The run's length when scanned: insertEmphasis shortens only the node's text, so the
    // multiple-of-three test in pair keeps using this.
    std::size_t length = 0;
    int32_t previous = none;
    int32_t next = none;
};

// Single use: outline runs scan, pair and written in that order, since pair works on the lists
// that scan builds and written walks the tree that pair leaves.
class Reading {
public:
    explicit Reading(std::string_view line) : line_(line) {}

    std::string outline() {
        scan();
        pair();
        return written();
    }

private:
    // Links a new text at the end of the top-level list; only scan calls it, before any emphasis
    // exists.
    void append(std::string_view text) {
        nodes_.push_back({text, MarkupKind::text, last_, none, none, none});
        const int32_t index = static_cast<int32_t>(nodes_.size() - 1);
        if (last_ != none) nodes_[last_].next = index;
        if (first_ == none) first_ = index;
        last_ = index;
    }

    void scan() {
        for (std::size_t at = 0; at < line_.size();) {
            const char c = line_[at];
            // A backslash before a star, an underscore or a backslash becomes a node of that
            // character alone with no delimiter, so \* stays a literal star; any other backslash
            // is one character of text.
            if (c == '\\') {
                const bool escapes = at + 1 < line_.size() && isPunctuation(line_[at + 1]);
                append(line_.substr(escapes ? at + 1 : at, 1));
                at += escapes ? 2 : 1;
            } else if (c == '*' || c == '_') {
                const std::size_t end = std::min(line_.find_first_not_of(c, at), line_.size());
                // A line end counts as white space on either side, so a run at the start of the
                // line sees white space before it.
                const int before = at == 0 ? '\n' : static_cast<unsigned char>(line_[at - 1]);
                const int after = end == line_.size() ? '\n' : static_cast<unsigned char>(line_[end]);
                const bool left = !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
                const bool right = !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
                // An underscore needs more than flanking: in a_b the run is both left and right
                // flanking with letters on both sides, so it neither opens nor closes.
                const bool canOpen = c == '_' ? left && (!right || isPunctuation(before)) : left;
                const bool canClose = c == '_' ? right && (!left || isPunctuation(after)) : right;
                append(line_.substr(at, end - at));
                // Only runs that can open or close join the delimiter list; the others stay plain
                // text.
                if (canOpen || canClose) {
                    delimiters_.push_back({last_, c, canOpen, canClose, end - at, lastDelimiter_, none});
                    const int32_t index = static_cast<int32_t>(delimiters_.size() - 1);
                    if (lastDelimiter_ != none) delimiters_[lastDelimiter_].next = index;
                    lastDelimiter_ = index;
                }
                at = end;
            } else {
                const std::size_t end = std::min(line_.find_first_of("\\*_", at), line_.size());
                append(line_.substr(at, end - at));
                at = end;
            }
        }
    }

    // Unlinks a delimiter from the stack but leaves its text in the tree and its own links as they
    // were, so callers can still follow them.
    void remove(int32_t index) {
        Delimiter& delimiter = delimiters_[index];
        if (delimiter.previous != none) delimiters_[delimiter.previous].next = delimiter.next;
        if (delimiter.next != none) {
            delimiters_[delimiter.next].previous = delimiter.previous;
        } else {
            lastDelimiter_ = delimiter.previous;
        }
    }

    /// Drops a text out of its list of siblings (only top-level ones are ever dropped).
    void drop(int32_t node) {
        Inline& text = nodes_[node];
        if (text.previous != none) nodes_[text.previous].next = text.next;
        if (text.next != none) nodes_[text.next].previous = text.previous;
        if (first_ == node) first_ = text.next;
        if (last_ == node) last_ = text.previous;
    }

    /// Makes an emphasis of what stands between the opener's and the closer's texts; the closer to
    /// go on with.
    int32_t insertEmphasis(int32_t opener, int32_t closer) {
        Inline& openerText = nodes_[delimiters_[opener].node];
        Inline& closerText = nodes_[delimiters_[closer].node];
        // Two delimiters are used when both runs still hold two or more, giving strong emphasis,
        // else one. For ***a*** the first pass makes strong with one star left on each side, and
        // the closer, not yet empty, is paired again into emphasis around it.
        const std::size_t use = closerText.text.size() >= 2 && openerText.text.size() >= 2 ? 2 : 1;
        openerText.text.remove_suffix(use);
        closerText.text.remove_suffix(use);
        // Delimiters between the pair can no longer match across it and leave the stack; their
        // texts stay as children.
        for (int32_t between = delimiters_[closer].previous; between != none && between != opener;) {
            const int32_t previous = delimiters_[between].previous;
            remove(between);
            between = previous;
        }
        const int32_t openerNode = delimiters_[opener].node;
        const int32_t closerNode = delimiters_[closer].node;
        Inline emphasis{{}, use == 1 ? MarkupKind::emphasis : MarkupKind::strong, openerNode, closerNode, none, none};
        // The nodes strictly between the two delimiter texts become the children, cut loose at
        // both ends; adjacent texts give an emphasis with no children.
        if (nodes_[openerNode].next != closerNode) {
            emphasis.firstChild = nodes_[openerNode].next;
            emphasis.lastChild = nodes_[closerNode].previous;
            nodes_[emphasis.firstChild].previous = none;
            nodes_[emphasis.lastChild].next = none;
        }
        nodes_.push_back(emphasis);
        const int32_t index = static_cast<int32_t>(nodes_.size() - 1);
        nodes_[openerNode].next = index;
        nodes_[closerNode].previous = index;
        // A used-up run leaves both lists; pairing then goes on with the delimiter after a used-up
        // closer, or else with the same closer and what remains of it.
        if (nodes_[openerNode].text.empty()) {
            drop(openerNode);
            remove(opener);
        }
        if (nodes_[closerNode].text.empty()) {
            drop(closerNode);
            const int32_t next = delimiters_[closer].next;
            remove(closer);
            return next;
        }
        return closer;
    }

    void pair() {
        // Pairing starts at the first delimiter, found by walking back from the last, since only
        // the tail is tracked.
        int32_t closer = lastDelimiter_;
        while (closer != none && delimiters_[closer].previous != none) closer = delimiters_[closer].previous;
        // The lowest opener still worth searching, per closer length modulo three and per
        // character; a failed search raises it, so later closers of that class skip what was
        // already ruled out.
        int32_t openersBottom[3][2] = {{none, none}, {none, none}, {none, none}};
        while (closer != none) {
            const Delimiter c = delimiters_[closer];
            if (!c.canClose) {
                closer = c.next;
                continue;
            }
            int32_t& bottom = openersBottom[c.length % 3][c.character == '_'];
            int32_t opener = c.previous;
            bool found = false;
            while (opener != none && opener != bottom) {
                const Delimiter& o = delimiters_[opener];
                // In *a**b* the middle run both opens and closes: as a closer it rejects the first
                // star, as 1 plus 2 is a multiple of three; the final star then skips the middle
                // run the same way and takes the first, giving one emphasis around a**b.
                if (o.canOpen && o.character == c.character &&
                    (!(c.canOpen || o.canClose) || c.length % 3 == 0 || (o.length + c.length) % 3 != 0)) {
                    found = true;
                    break;
                }
                opener = o.previous;
            }
            const int32_t old = closer;
            closer = found ? insertEmphasis(opener, closer) : c.next;
            if (!found) {
                bottom = c.previous;
                // A failed closer that cannot open has no further use; one that can open stays as
                // a possible opener.
                if (!c.canOpen) remove(old);
            }
        }
    }

    // Walks the tree depth first with a stack of next-sibling indices: an emphasis writes \x01 and
    // its kind as a byte, then its children, and every sibling list, the top level included, ends
    // with \x02. So *a* b gives \x01, the kind, a, \x02, a space, b, \x02. Runs of spaces collapse
    // to one across nodes.
    std::string written() const {
        std::string outline;
        std::vector<int32_t> pending{first_};
        while (!pending.empty()) {
            const int32_t at = pending.back();
            if (at == none) {
                pending.pop_back();
                outline += '\x02';
                continue;
            }
            const Inline& node = nodes_[at];
            pending.back() = node.next;
            if (node.kind == MarkupKind::text) {
                for (const char c : node.text) {
                    if (c != ' ') {
                        outline += c;
                    } else if (outline.empty() || outline.back() != ' ') {
                        outline += ' ';
                    }
                }
                continue;
            }
            outline += '\x01';
            outline += static_cast<char>(node.kind);
            pending.push_back(node.firstChild);
        }
        return outline;
    }

    std::string_view line_;
    std::vector<Inline> nodes_;
    int32_t first_ = none;
    int32_t last_ = none;
    std::vector<Delimiter> delimiters_;
    int32_t lastDelimiter_ = none;
};

}  // namespace

// Gives the line's outline, or nothing for a line holding characters outside those read here, no
// letter or digit, a space at either end or a final backslash.
std::optional<std::string> plainEmphasisOutline(std::string_view line) {
    // A line of delimiters alone may be a thematic break, and a star and a space begin a list item.
    if (line.empty() || !std::all_of(line.begin(), line.end(), isReadHere) ||
        std::none_of(line.begin(), line.end(), isAlphanumeric) || line.front() == ' ' || line.back() == ' ' ||
        line.back() == '\\' || (line.front() == '*' && (line.size() == 1 || line[1] == ' '))) {
        return std::nullopt;
    }
    return Reading(line).outline();
}

}  // namespace markdown::formatting
