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
                                              const QString& fallbackSource, qsizetype unchangedPrefix) {
    const bool markdown =
        !snapshot.source.isEmpty() && snapshot.presentationMode != assistant::MarkdownPresentationMode::plainText;
    if (snapshot.source.isEmpty() && blockView_) {
        // A new answer begins: nothing of the old one's blocks will come again.
        delete blockView_;
        blockView_ = nullptr;
    }
    if (markdown) {
        // The store's snapshots carry their render; one made by hand is rendered here.
        std::shared_ptr<const assistant::MarkdownRender> render = snapshot.render;
        if (!render) {
            render = blockView_ && snapshot_.source == snapshot.source
                         ? blockView_->render()
                         : assistant::MarkdownRender::of(snapshot.source.toStdString());
        }
        snapshot_ = snapshot;
        showsFallback_ = false;
        if (!blockView_) {
            blockView_ = new MarkdownBlockView(std::move(render));
            layout()->addWidget(blockView_);
        } else {
            blockView_->setRender(std::move(render));
        }
        showMarkdown(true);
        if (plainTextView_ && !snapshot.isFinal) {
            keepPlainTextCurrent(snapshot.source);
        } else if (plainTextView_ && !plainTextView_->text().isEmpty()) {
            // The final render is never shown as plain text: the copy of the answer goes.
            plainTextView_->setText(QString());
            plainSource_.clear();
        }
        return;
    }
    snapshot_ = snapshot;
    if (!plainTextView_) {
        plainTextView_ = new SelectableTextView;
        plainTextView_->setBaseFont(fontOf({assistant::TextStyle::callout, false, false, false}));
        plainTextView_->setTextColor(defaultTextColor());
        layout()->addWidget(plainTextView_);
    }
    showMarkdown(false);
    if (!snapshot.source.isEmpty()) {
        showsFallback_ = false;
        // Given again with each fragment while the snapshot stays: the text shown, its layout and
        // its selection stay too.
        const bool shown =
            plainSource_.constData() == snapshot.source.constData() && plainSource_.size() == snapshot.source.size();
        if (!shown && plainTextView_->text() != snapshot.source) {
            plainTextView_->setText(snapshot.source);
        }
        plainSource_ = snapshot.source;
        return;
    }
    plainSource_.clear();
    // The live text grows while it streams: never share its buffer, or its next fragment would copy
    // the whole of it.
    const qsizetype shown = plainTextView_->text().size();
    if (showsFallback_ && unchangedPrefix == shown && fallbackSource.size() >= shown) {
        plainTextView_->appendText(QStringView(fallbackSource).sliced(shown));
    } else if (plainTextView_->text() != fallbackSource) {
        plainTextView_->setText(QString(fallbackSource.constData(), fallbackSource.size()));
    }
    showsFallback_ = true;
}

void StreamingMarkdownContentView::keepPlainTextCurrent(const QString& source) {
    // A streamed answer falls back to plain text whenever its text ends inside a construct: the
    // hidden plain text takes each snapshot's text and lays out what it gained, at the width it
    // would be shown at, so falling back late in a long answer costs its end, not all of it.
    if (plainSource_.constData() == source.constData() && plainSource_.size() == source.size()) {
        return;  // the snapshot given again with a fragment of the live text
    }
    if (plainTextView_->text() != source) {
        plainTextView_->setText(source);
    }
    plainSource_ = source;
    if (width() > 0) {
        // Shown again, it is first asked for its height at the width it has: the one it will be given.
        plainTextView_->resize(width(), plainTextView_->height());
        plainTextView_->heightForWidth(width());
    }
}

void StreamingMarkdownContentView::showMarkdown(bool markdown) {
    showsMarkdown_ = markdown;
    // The one going away first: showing a widget lays out its parents at once, which would measure
    // the other too.
    QWidget* shown = markdown ? static_cast<QWidget*>(blockView_) : plainTextView_;
    QWidget* hidden = markdown ? static_cast<QWidget*>(plainTextView_) : blockView_;
    if (hidden) {
        hidden->hide();
    }
    if (shown) {
        shown->show();
    }
}

}  // namespace ui
