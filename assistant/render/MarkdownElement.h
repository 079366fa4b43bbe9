// The drawing of an answer as a plain tree of elements: stacks, styled text, bars, dividers and code
// cards. The renderers build it without a screen; the widget layer turns it into widgets.
//
// Sizes are points; colours sRGB components from 0 to 255 with an opacity from 0 to 1. Sizes are
// single precision, which holds every size the renderer gives: an answer holds an element or more
// for each of its blocks, so each is kept small.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace assistant {

/// 8 bytes: an answer holds a few for each of its blocks. The opacity is single precision, as a
/// colour's alpha is drawn.
struct ElementColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    float opacity = 1.0F;

    friend bool operator==(const ElementColor&, const ElementColor&) = default;
};

/// The named text styles of the answer.
enum class TextStyle { title2, title3, headline, subheadline, callout, caption, caption2 };

struct TextFont {
    TextStyle style = TextStyle::callout;
    bool bold = false;
    bool monospaced = false;
    /// Digits of equal width, so list numbers line up.
    bool monospacedDigits = false;

    friend bool operator==(const TextFont&, const TextFont&) = default;
};

/// The inline styles of a run, a set of flags.
enum class InlinePresentationIntent : uint32_t {
    none = 0,
    emphasized = 1,          ///< italic
    stronglyEmphasized = 2,  ///< bold
    code = 4,                ///< monospaced
    strikethrough = 32,
};

constexpr InlinePresentationIntent operator|(InlinePresentationIntent a, InlinePresentationIntent b) {
    return static_cast<InlinePresentationIntent>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool contains(InlinePresentationIntent set, InlinePresentationIntent flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

/// A string with its inline styles and, when it is part of a link, the link's URL.
struct StyledRun {
    std::string text;
    InlinePresentationIntent intent = InlinePresentationIntent::none;
    std::optional<std::string> link;

    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

/// A sequence of runs. Appending merges a run into the last one when their styles and links are
/// equal, and drops empty runs, so equal texts have equal runs however they were put together.
struct StyledText {
    std::vector<StyledRun> runs;

    void append(StyledRun run);
    /// The runs' strings joined.
    std::string string() const;

    static StyledText plain(std::string text);

    friend bool operator==(const StyledText&, const StyledText&) = default;
};

struct Insets {
    float top = 0;
    float leading = 0;
    float bottom = 0;
    float trailing = 0;

    friend bool operator==(const Insets&, const Insets&) = default;
};

enum class TextAlignment { leading, trailing };

struct MarkdownElement;

/// A block of styled text.
struct TextElement {
    StyledText text;
    TextFont font;
    /// Absent: the default text colour of the nearest enclosing stack that sets one, else the view's.
    std::optional<ElementColor> color;
    /// Drawn in the dimmed (secondary) level of its colour.
    bool secondary = false;
    bool selectable = true;
    /// Takes the whole width it is given, with the text at the leading edge. Otherwise the element is
    /// as wide as its text but at least `minimumWidth`, with the text aligned by `alignment`.
    bool fillsWidth = true;
    float minimumWidth = 0;
    TextAlignment alignment = TextAlignment::leading;

    friend bool operator==(const TextElement&, const TextElement&) = default;
};

/// Children one after another: a vertical stack aligns them at the leading edge and fills the width
/// it is given; a horizontal row aligns them at the top and gives its last child the width left.
struct StackElement {
    enum class Axis { vertical, horizontal };

    Axis axis = Axis::vertical;
    float spacing = 0;
    Insets padding;
    /// The colour of the text inside that sets none of its own.
    std::optional<ElementColor> defaultTextColor;
    std::vector<MarkdownElement> children;

    friend bool operator==(const StackElement&, const StackElement&) = default;
};

/// A rounded bar as tall as its row (the mark of a block quote). A quote shown a child at a time
/// draws its bar in parts that join: square where one part meets the next, each reaching across the
/// space below it to the next.
struct BarElement {
    float width = 0;
    float cornerRadius = 0;
    ElementColor fill;
    /// Goes on from a part above: square at its top.
    bool joinsAbove = false;
    /// Reaches this far below its row, to the part below, where it is square.
    float extendsBelow = 0;

    friend bool operator==(const BarElement&, const BarElement&) = default;
};

/// A thin horizontal line across the width.
struct DividerElement {
    ElementColor background;
    Insets padding;

    friend bool operator==(const DividerElement&, const DividerElement&) = default;
};

/// A code card with its language and copy button.
struct CodeBlockElement {
    std::string code;
    std::optional<std::string> language;

    friend bool operator==(const CodeBlockElement&, const CodeBlockElement&) = default;
};

struct MarkdownElement {
    std::variant<TextElement, StackElement, BarElement, DividerElement, CodeBlockElement> content;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&content);
    }

    friend bool operator==(const MarkdownElement&, const MarkdownElement&) = default;
};

}  // namespace assistant
