#include "assistant/ui/MarkdownBlockView.h"

#include "assistant/MarkdownBlockRenderer.h"
#include "assistant/ui/MarkdownElementWidgets.h"
#include "assistant/ui/TextStyles.h"

namespace ui {

// Parses the source once in the constructor and lays the resulting root stack out directly in this
// widget, with the default text colour.
MarkdownBlockView::MarkdownBlockView(const QString& source, QWidget* parent) : QWidget(parent), source_(source) {
    const assistant::MarkdownElement blocks = assistant::MarkdownBlockRenderer::blocks(source_.toStdString());
    populateStack(*this, std::get<assistant::StackElement>(blocks.content), defaultTextColor());
}

}  // namespace ui
