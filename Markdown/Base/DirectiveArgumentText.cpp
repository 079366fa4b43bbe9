/*
 * Supplies the segment helpers of the argument text: the checked view from a segment's parse
 * index, segment equality, construction from a single string, and the blank check.
 */
#include "Markdown/Base/DirectiveArgumentText.h"

#include "Markdown/Infrastructure/FatalError.h"
#include "Markdown/Infrastructure/Unicode.h"

namespace markdown {

std::string_view DirectiveArgumentText::LineSegment::trimmedText() const MARKDOWN_LIFETIMEBOUND {
    precondition(parseIndex <= untrimmedText.size(), "Directive argument parse index is out of bounds");
    return std::string_view(untrimmedText).substr(parseIndex);
}

bool operator==(const DirectiveArgumentText::LineSegment& a, const DirectiveArgumentText::LineSegment& b) {
    return a.parseIndex == b.parseIndex && a.range == b.range &&
           unicode::canonicallyEquivalent(a.untrimmedText, b.untrimmedText);
}

DirectiveArgumentText::DirectiveArgumentText(std::string_view text) { segments.emplace_back(std::string(text), 0); }

bool DirectiveArgumentText::isEmpty() const {
    for (const LineSegment& segment : segments) {
        // The whole untrimmed text is scanned, including anything before parseIndex; only space
        // and tab count as blank, so a line break makes the text non-empty.
        for (char c : segment.untrimmedText) {
            if (c != ' ' && c != '\t') {
                return false;
            }
        }
    }
    return true;
}

}  // namespace markdown
