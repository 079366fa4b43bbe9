#include "assistant/ui/render/StreamingMarkdownContentView.h"

#include "assistant/ui/render/MarkdownBlockView.h"
#include "assistant/ui/render/MarkdownTextStyles.h"
#include "assistant/ui/widgets/SelectableTextView.h"

#include <QVBoxLayout>

namespace ui {

StreamingMarkdownContentView::StreamingMarkdownContentView(const assistant::MarkdownRenderSnapshot& snapshot,
                                                           const QString& fallbackSource, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setContent(snapshot, fallbackSource);
}

void StreamingMarkdownContentView::setContent(const assistant::MarkdownRenderSnapshot& snapshot,
                                              const QString& fallbackSource) {
    snapshot_ = snapshot;
    fallbackSource_ = fallbackSource;
    const QString& shown = snapshot.source.isEmpty() ? fallbackSource : snapshot.source;
    const bool markdown =
        !snapshot.source.isEmpty() && snapshot.presentationMode != assistant::MarkdownPresentationMode::plainText;

    if (markdown) {
        if (!blockView_ || blockView_->source() != shown) {
            replaceContent(new MarkdownBlockView(shown));
        }
        return;
    }
    if (!plainTextView_) {
        auto* text = new SelectableTextView;
        text->setBaseFont(fontOf({assistant::TextStyle::callout, false, false, false}));
        text->setTextColor(defaultTextColor());
        replaceContent(text);
    }
    if (plainTextView_->text() != shown) {
        plainTextView_->setText(shown);
    }
}

void StreamingMarkdownContentView::replaceContent(QWidget* content) {
    delete blockView_;
    delete plainTextView_;
    blockView_ = qobject_cast<MarkdownBlockView*>(content);
    plainTextView_ = qobject_cast<SelectableTextView*>(content);
    layout()->addWidget(content);
}

}  // namespace ui
