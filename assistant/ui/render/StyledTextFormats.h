// An answer's styled runs as the text and formats of a text block: emphasis in italics, strong
// emphasis in bold, code in the fixed-pitch family, strikethrough struck out, links in the link
// colour and underlined.
#pragma once

#include "assistant/render/MarkdownElement.h"
#include "assistant/ui/widgets/TextBlockLayout.h"

namespace ui {

/// Sets the runs' text and formats on `layout`; a link's range is an anchor with its URL as href.
void setStyledText(TextBlockLayout& layout, const assistant::StyledText& text);

}  // namespace ui
