#include "assistant/ui/render/StreamingMarkdownContentView.h"

#include "assistant/ui/render/MarkdownBlockView.h"
#include "assistant/ui/render/MarkdownTextStyles.h"
#include "assistant/ui/widgets/SelectableTextView.h"

#include "assistant/render/MarkdownSourceLines.h"
#include "assistant/ui/widgets/TextBlockLayout.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <string_view>

namespace ui {

namespace {

/// The characters of `text`, as the line scans read them.
std::u16string_view charactersOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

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
    // Where the reader is, when what shows the answer changes under them.
    const std::optional<ReadingPlace> place = markdown != showsMarkdown_ ? readingPlace() : std::nullopt;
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
        if (place) {
            blockView_->keepReadingPlace(*place);
        }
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
        if (place) {
            keepPlainReadingPlace(*place);
        }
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
    if (place) {
        keepPlainReadingPlace(*place);
    }
}

QScrollArea* StreamingMarkdownContentView::scrollArea() const {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
            return area->viewport()->isAncestorOf(this) ? area : nullptr;
        }
    }
    return nullptr;
}

std::optional<ReadingPlace> StreamingMarkdownContentView::readingPlace() const {
    QScrollArea* area = scrollArea();
    const QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    if (!bar || bar->value() == bar->maximum()) {
        return std::nullopt;  // the area keeps to the end, or has nothing to scroll
    }
    if (showsMarkdown_) {
        return blockView_ ? blockView_->readingPlace() : std::nullopt;
    }
    if (!plainTextView_ || plainTextView_->isHidden()) {
        return std::nullopt;
    }
    const QRectF rect = plainTextView_->textBlockRect(0);
    if (rect.width() <= 0) {
        return std::nullopt;
    }
    const TextBlockLayout& text = plainTextView_->textBlock(0);
    const qreal visibleTop = plainTextView_->mapFrom(area->viewport(), QPoint(0, 0)).y() - rect.top();
    const qreal y = std::max<qreal>(visibleTop, 0);
    const std::u16string_view characters = charactersOf(text.text());
    const uint32_t line =
        assistant::parsedLineAt(characters, static_cast<std::size_t>(text.positionAt(QPointF(0, y), rect.width())));
    const qreal lineTop =
        text.paragraphTop(static_cast<int>(assistant::parsedLineStart(characters, line)), rect.width());
    return ReadingPlace{line, std::max<qreal>(0, y - lineTop), y - visibleTop};
}

void StreamingMarkdownContentView::keepPlainReadingPlace(const ReadingPlace& place) {
    QScrollArea* area = scrollArea();
    if (!area) {
        return;
    }
    plainPlace_ = place;
    if (watchedBar_ != area->verticalScrollBar()) {
        watchedBar_ = area->verticalScrollBar();
        connect(watchedBar_, &QScrollBar::rangeChanged, this, &StreamingMarkdownContentView::showPlainReadingPlace);
        connect(watchedBar_, &QAbstractSlider::actionTriggered, this, [this] { plainPlace_.reset(); });
        connect(watchedBar_, &QAbstractSlider::sliderPressed, this, [this] { plainPlace_.reset(); });
    }
    showPlainReadingPlace();
    // Once the layouts have given the text its height.
    QMetaObject::invokeMethod(this, &StreamingMarkdownContentView::showPlainReadingPlace, Qt::QueuedConnection);
}

void StreamingMarkdownContentView::showPlainReadingPlace() {
    QScrollArea* area = scrollArea();
    if (!plainPlace_ || showsMarkdown_ || !plainTextView_ || !area) {
        return;
    }
    const QRectF rect = plainTextView_->textBlockRect(0);
    if (rect.width() <= 0) {
        return;
    }
    const TextBlockLayout& text = plainTextView_->textBlock(0);
    const std::u16string_view characters = charactersOf(text.text());
    const std::size_t start = assistant::parsedLineStart(characters, plainPlace_->line);
    const std::size_t next = assistant::parsedLineStart(characters, plainPlace_->line + 1);
    const qreal lineTop = text.paragraphTop(static_cast<int>(start), rect.width());
    const qreal nextTop =
        next < characters.size() ? text.paragraphTop(static_cast<int>(next), rect.width()) : text.height(rect.width());
    const qreal y = rect.top() + std::min(lineTop + plainPlace_->below, std::max(lineTop, nextTop));
    QScrollBar& bar = *area->verticalScrollBar();
    bar.setValue(plainTextView_->mapTo(area->widget(), QPoint(0, static_cast<int>(std::round(y)))).y() -
                 static_cast<int>(std::round(plainPlace_->at)));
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
    if (markdown) {
        plainPlace_.reset();
    }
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
