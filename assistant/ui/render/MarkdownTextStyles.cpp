#include "assistant/ui/render/MarkdownTextStyles.h"

#include "assistant/ui/widgets/Palette.h"
#include "assistant/ui/widgets/TextStyles.h"

namespace ui {

namespace {

/// Pixel sizes of the named styles.
int pixelSize(assistant::TextStyle style) {
    switch (style) {
        case assistant::TextStyle::title2: return 18;
        case assistant::TextStyle::title3: return 16;
        case assistant::TextStyle::headline: return 14;
        case assistant::TextStyle::subheadline: return 12;
        case assistant::TextStyle::callout: return 13;
        case assistant::TextStyle::caption: return 11;
        case assistant::TextStyle::caption2: return 11;
    }
    return 13;
}

}  // namespace

QFont fontOf(const assistant::TextFont& textFont) {
    // CJK characters take the style's weight too. Digits of one width come from the fixed-pitch face:
    // the interface's own font may draw them narrower or wider.
    QFont result = textFont.monospaced         ? codeFont()
                   : textFont.monospacedDigits ? fixedPitchFont()
                                               : withCjkWeights(QFont());
    result.setPixelSize(pixelSize(textFont.style));
    if (textFont.bold) {
        result.setWeight(QFont::Bold);
    } else if (textFont.style == assistant::TextStyle::headline) {
        result.setWeight(QFont::DemiBold);
    }
    return result;
}

QColor colorOf(const assistant::ElementColor& color) { return rgba(color.red, color.green, color.blue, color.opacity); }

QColor secondary(const QColor& color) {
    QColor dimmed = color;
    dimmed.setAlphaF(color.alphaF() * 0.6f);
    return dimmed;
}

QColor defaultTextColor() { return rgba(255, 255, 255, 0.85); }

QColor linkColor() { return rgba(64, 156, 255); }

}  // namespace ui
