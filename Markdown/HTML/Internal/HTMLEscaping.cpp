/*
 * Appends text with the four characters HTML gives meaning to written as entities. A 256-entry
 * table marks those bytes, and entityOf names the entity for each. Runs of ordinary bytes between
 * them are copied with one append each.
 */
#include "Markdown/HTML/Internal/HTMLEscaping.h"

#include <array>

namespace markdown {

namespace {

constexpr std::array<bool, 256> kNeedsEscaping = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'&', '<', '>', '"'}) {
        table[c] = true;
    }
    return table;
}();

std::string_view entityOf(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        // This is reached only for bytes the table marks, so the default case stands for '"'.
        default: return "&quot;";
    }
}

}  // namespace

void appendEscapedHTML(std::string& output, std::string_view text) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!kNeedsEscaping[static_cast<unsigned char>(text[i])]) [[likely]] {
            continue;
        }
        // Flushes the ordinary run since the last escaped byte; e.g. "a<b" appends "a" and "&lt;"
        // here and "b" after the loop.
        output.append(text.data() + copied, i - copied);
        output.append(entityOf(text[i]));
        copied = i + 1;
    }
    output.append(text.data() + copied, text.size() - copied);
}

}  // namespace markdown
