/*
 * Builds the key that groups blocks whose height estimates are equal. appendArrangement records
 * element kinds, font styles, widths, spacings and paddings. appendLineColumns records the line
 * lengths of the texts and code an estimate reads. add fills the reused key_ with both parts and
 * returns the index of an equal earlier key. Otherwise it stores a new shape that holds the first
 * block and only the line-column part.
 */
#include "assistant/render/MarkdownBlockShapes.h"

#include <bit>
#include <string_view>
#include <utility>

namespace assistant {

namespace {

/// Counts the columns of each line of UTF-8 text, continuing the last line of `columns` and starting
/// one at each line feed or line separator, which breaks a line as a line feed does.
void countColumns(std::string_view text, bool code, std::vector<uint32_t>& columns) {
    // Inline code counts each ASCII byte as five quarters against text's four.
    const uint32_t narrow = code ? MarkdownBlockShape::kQuarters + 1 : MarkdownBlockShape::kQuarters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A three-byte match for the line separator starts a line; its two trailing bytes are
        // continuation bytes and add no columns in the following passes.
        if (byte == '\n' || (byte == 0xE2 && text.substr(i, 3) == "\xE2\x80\xA8")) {
            columns.push_back(0);
        } else if (byte < 0x80) {
            columns.back() += narrow;
        } else if (byte >= 0xC0) {
            columns.back() += 2 * MarkdownBlockShape::kQuarters;
        }
    }
}

/// The line count, then the columns of each line, of a text or code block.
void appendLines(const MarkdownElement& element, std::vector<uint32_t>& columns) {
    const std::size_t start = columns.size();
    // The first slot gets the line count at the end; the second is the first line's column total.
    columns.push_back(0);
    columns.push_back(0);
    if (const auto* text = element.as<TextElement>()) {
        for (const StyledRun& run : text->text.runs) {
            countColumns(run.text, contains(run.intent, InlinePresentationIntent::code), columns);
        }
    } else {
        // Anything other than a text reaching here is a code block, since appendLineColumns passes
        // only these two kinds; a final line feed is dropped so it adds no empty line.
        std::string_view code = std::get<CodeBlockElement>(element.content).code;
        if (code.ends_with('\n')) {
            code.remove_suffix(1);
        }
        countColumns(code, false, columns);
    }
    // Counts the slots after the count slot: the text "ab\ncd" yields 2, 8, 8.
    columns[start] = static_cast<uint32_t>(columns.size() - start - 1);
}

void appendDouble(double value, std::vector<uint32_t>& key) {
    // Doubles are keyed by their exact bits, low word then high, so only bit-identical values
    // match.
    const auto bits = std::bit_cast<uint64_t>(value);
    key.push_back(static_cast<uint32_t>(bits));
    key.push_back(static_cast<uint32_t>(bits >> 32));
}

/// What an estimate reads of the arrangement and styles of `element`, in the order it meets them.
/// Elements nest only as deep as the renderer lets them.
void appendArrangement(const MarkdownElement& element, std::vector<uint32_t>& key) {
    // The variant index separates element kinds before any of their fields.
    key.push_back(static_cast<uint32_t>(element.content.index()));
    if (const auto* text = element.as<TextElement>()) {
        // Bold, monospaced and monospaced digits take bits 0x100, 0x200 and 0x400 above the
        // style's value.
        key.push_back(static_cast<uint32_t>(text->font.style) | (text->font.bold ? 0x100U : 0) |
                      (text->font.monospaced ? 0x200U : 0) | (text->font.monospacedDigits ? 0x400U : 0));
        appendDouble(text->minimumWidth, key);
    } else if (const auto* stack = element.as<StackElement>()) {
        key.push_back(static_cast<uint32_t>(stack->axis));
        // The child count is written before the children, so the children of one stack cannot be
        // mistaken for those of another.
        key.push_back(static_cast<uint32_t>(stack->children.size()));
        for (const double value : {stack->spacing, stack->padding.top, stack->padding.leading, stack->padding.bottom,
                                   stack->padding.trailing}) {
            appendDouble(value, key);
        }
        for (const MarkdownElement& child : stack->children) {
            appendArrangement(child, key);
        }
    } else if (const auto* divider = element.as<DividerElement>()) {
        appendDouble(divider->padding.top, key);
        appendDouble(divider->padding.bottom, key);
    }
}

void appendLineColumns(const MarkdownElement& element, std::vector<uint32_t>& columns) {
    if (element.as<TextElement>() || element.as<CodeBlockElement>()) {
        appendLines(element, columns);
    } else if (const auto* stack = element.as<StackElement>()) {
        const bool row = stack->axis == StackElement::Axis::horizontal;
        for (std::size_t i = 0; i < stack->children.size(); ++i) {
            const MarkdownElement& child = stack->children[i];
            // In a horizontal row, children before the last are read only when they are texts, so
            // a quote's bar is skipped; a vertical stack reads every child.
            if (!row || i + 1 == stack->children.size() || child.as<TextElement>()) {
                appendLineColumns(child, columns);
            }
        }
    }
}

}  // namespace

std::vector<uint32_t> MarkdownBlockShape::lineColumnsOf(const MarkdownElement& element) {
    std::vector<uint32_t> columns;
    appendLineColumns(element, columns);
    return columns;
}

uint32_t MarkdownBlockShapes::add(const MarkdownElement& element, std::size_t block) {
    key_.clear();
    appendArrangement(element, key_);
    // Where the line columns begin, so a new shape keeps only that tail of the key.
    const std::size_t arrangement = key_.size();
    appendLineColumns(element, key_);
    // Blocks share a shape only when both the arrangement and the line columns match.
    if (const auto found = index_.find(key_); found != index_.end()) {
        return found->second;
    }
    // Shapes are numbered in order of first appearance, and each keeps the first block that had
    // it.
    const auto shape = static_cast<uint32_t>(shapes_.size());
    index_.emplace(key_, shape);
    shapes_.push_back(
        {block, std::vector<uint32_t>(key_.begin() + static_cast<std::ptrdiff_t>(arrangement), key_.end())});
    return shape;
}

}  // namespace assistant
