/*
 * Draws text through one QTextLayout that the view owns, and adds selection, copying, word
 * selection on double-click and link activation on top of it. Setters store state and call
 * rebuildLayout, which resets the layout's text, font, options and formats and drops the cached
 * sizes. layOut lines the text up for one width and caches the height for that width; painting,
 * positionAt and linkAt all lay out at the current width first, so they share that cache.
 * Selection is kept as start and end offsets plus an anchor for drags.
 */
#include "assistant/ui/SelectableTextView.h"

#include "assistant/ui/TextStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

/// QTextLayout breaks lines at line separators, not at line feeds.
QString layoutText(QString text) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

}  // namespace

SelectableTextView::SelectableTextView(QWidget* parent) : QWidget(parent), textColor_(defaultTextColor()) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets enclosing layouts give wrapped text the height it needs at the width
    // they assign.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Sets the click focus policy and the I-beam cursor for the default selectable state.
    setSelectable(true);
    rebuildLayout();
}

void SelectableTextView::setText(const QString& text, const QList<QTextLayout::FormatRange>& formats) {
    text_ = text;
    formats_ = formats;
    // Only anchors with a non-empty href count, matching linkAt, which reports no link for an
    // empty href.
    hasLinks_ = std::any_of(formats_.begin(), formats_.end(), [](const QTextLayout::FormatRange& range) {
        return range.format.isAnchor() && !range.format.anchorHref().isEmpty();
    });
    // Mouse tracking, needed only for the hover cursor over links, is on only when there are
    // links.
    setMouseTracking(hasLinks_);
    // Old offsets could point past the new text, so the selection and the anchor restart at 0.
    selectionStart_ = selectionEnd_ = anchor_ = 0;
    rebuildLayout();
}

void SelectableTextView::setBaseFont(const QFont& font) {
    setFont(font);  // the font change lays the text out again
}

void SelectableTextView::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void SelectableTextView::setSelectable(bool selectable) {
    selectable_ = selectable;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (!selectable) {
        clearSelection();
    }
}

void SelectableTextView::setFillsWidth(bool fillsWidth, int minimumWidth, Qt::Alignment alignment) {
    fillsWidth_ = fillsWidth;
    minimumWidth_ = minimumWidth;
    alignment_ = alignment;
    QSizePolicy policy = sizePolicy();
    // A non-filling view is Fixed horizontally, so layouts keep it at its size hint: the larger of
    // its natural width and its minimum width.
    policy.setHorizontalPolicy(fillsWidth ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void SelectableTextView::rebuildLayout() {
    layout_.setText(layoutText(text_));
    layout_.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops fall every four space widths of the current font.
    option.setTabStopDistance(4 * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
    layout_.setTextOption(option);
    layout_.setFormats(formats_);
    // -1 never equals a width passed to layOut, so the next layOut always runs.
    laidOutWidth_ = -1;
    naturalWidth_.reset();
    updateGeometry();
    update();
}

qreal SelectableTextView::layOut(qreal width) const {
    // Asking again for the width last laid out returns the cached height without laying out again.
    if (width == laidOutWidth_) {
        return laidOutHeight_;
    }
    qreal height = 0;
    layout_.beginLayout();
    while (true) {
        QTextLine line = layout_.createLine();
        if (!line.isValid()) {
            break;
        }
        // Every line gets the full width and is placed directly below the one before.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout_.endLayout();
    // Empty text still reports one line of the font's height, so an empty view does not collapse
    // to zero.
    if (layout_.lineCount() == 0 || text_.isEmpty()) {
        height = QFontMetricsF(font()).height();
    }
    laidOutWidth_ = width;
    // Rounded up to whole pixels, e.g. three lines of 15.4 give 46.2 and so a height of 47.
    laidOutHeight_ = std::ceil(height);
    return laidOutHeight_;
}

qreal SelectableTextView::naturalWidth() const {
    if (!naturalWidth_) {
        // Lays out at a quarter of INT_MAX, wide enough that only explicit line breaks end lines.
        // This also replaces the cached width, so the next paint lays out again.
        layOut(std::numeric_limits<int>::max() / 4);
        qreal widest = 0;
        for (int i = 0; i < layout_.lineCount(); ++i) {
            widest = std::max(widest, layout_.lineAt(i).naturalTextWidth());
        }
        naturalWidth_ = std::ceil(widest);
    }
    return *naturalWidth_;
}

int SelectableTextView::heightForWidth(int width) const {
    // Widths below 1 are treated as 1.
    return static_cast<int>(layOut(std::max(width, 1)));
}

QSize SelectableTextView::sizeHint() const {
    // E.g. a widest line of 37.2 (stored as 38) with a minimum width of 60 gives a hint 60 wide,
    // with the height for 60.
    const int width = std::max(static_cast<int>(naturalWidth()), minimumWidth_);
    return QSize(width, heightForWidth(width));
}

QSize SelectableTextView::minimumSizeHint() const {
    // A non-filling view cannot shrink below its hint; a filling one can narrow to four average
    // characters, or its natural width if that is less, and to one line's height.
    if (!fillsWidth_) {
        return sizeHint();
    }
    return QSize(std::min(static_cast<int>(naturalWidth()), QFontMetrics(font()).averageCharWidth() * 4),
                 QFontMetrics(font()).height());
}

qreal SelectableTextView::alignmentOffset(const QTextLine& line, qreal width) const {
    if (fillsWidth_) {
        return 0;
    }
    // Leading and trailing are resolved against the layout direction; only a resulting right
    // alignment moves a line, and every other alignment draws at 0.
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment_) & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight) {
        // The offset is the spare width, never negative; e.g. a width of 200 and a line of 150
        // give 50.
        return std::max<qreal>(0, width - line.naturalTextWidth());
    }
    return 0;
}

void SelectableTextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    layOut(width());
    painter.setPen(textColor_);
    QList<QTextLayout::FormatRange> selections;
    // The selection is passed to the drawing as a temporary background range and never stored in
    // the layout's formats.
    if (selectionEnd_ > selectionStart_) {
        QTextLayout::FormatRange selection;
        selection.start = selectionStart_;
        selection.length = selectionEnd_ - selectionStart_;
        selection.format.setBackground(selectionColor());
        selections.append(selection);
    }
    // Filling views, and an empty layout, are drawn in one call together with the selection range.
    if (fillsWidth_ || layout_.lineCount() == 0) {
        layout_.draw(&painter, QPointF(0, 0), selections);
        return;
    }
    // Aligned text: each line at its own offset.
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        // Save and restore keep each line's translation from adding to the next one's.
        painter.save();
        painter.translate(alignmentOffset(line, width()), 0);
        line.draw(&painter, QPointF(0, 0));
        painter.restore();
    }
}

int SelectableTextView::positionAt(const QPointF& point) const {
    layOut(width());
    if (layout_.lineCount() == 0) {
        return 0;
    }
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        // The first line whose bottom lies below the point is taken; the last line also catches
        // points below all of the text.
        if (point.y() < line.y() + line.height() || i + 1 == layout_.lineCount()) {
            // A point above the line, which can only happen above the first line, maps to the
            // line's start.
            if (point.y() < line.y()) {
                return line.textStart();
            }
            // x is shifted back by the line's alignment offset, so hits match what was drawn.
            return line.xToCursor(point.x() - alignmentOffset(line, width()));
        }
    }
    return static_cast<int>(text_.size());
}

std::optional<QUrl> SelectableTextView::linkAt(const QPointF& point) const {
    if (!hasLinks_) {
        return std::nullopt;
    }
    layOut(width());
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height()) {
            continue;
        }
        const qreal x = point.x() - alignmentOffset(line, width());
        // A point past either end of the line's drawn text is no link, even on a line that holds
        // one.
        if (x < line.x() || x > line.x() + line.naturalTextWidth()) {
            return std::nullopt;
        }
        // CursorOnCharacter gives the character under x, not the nearest gap, so a click on the
        // right half of a link's last character still hits it.
        const int position = line.xToCursor(x, QTextLine::CursorOnCharacter);
        for (const QTextLayout::FormatRange& range : formats_) {
            // The first anchor range that covers the character decides the result.
            if (range.format.isAnchor() && position >= range.start && position < range.start + range.length) {
                const QString href = range.format.anchorHref();
                return href.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(href));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void SelectableTextView::setSelection(int anchor, int position) {
    // Stored with start before end, whichever way the drag went.
    selectionStart_ = std::min(anchor, position);
    selectionEnd_ = std::max(anchor, position);
    update();
}

QString SelectableTextView::selectedText() const {
    return text_.mid(selectionStart_, selectionEnd_ - selectionStart_);
}

void SelectableTextView::selectAll() {
    if (selectable_) {
        // With the anchor at 0, a later clearSelection collapses the selection to the start.
        anchor_ = 0;
        setSelection(0, static_cast<int>(text_.size()));
    }
}

void SelectableTextView::clearSelection() {
    // Collapses the selection onto the anchor, keeping the drag's origin.
    setSelection(anchor_, anchor_);
}

void SelectableTextView::copySelection() const {
    const QString selected = selectedText();
    if (!selected.isEmpty()) {
        // An empty selection leaves the clipboard untouched.
        QApplication::clipboard()->setText(selected);
    }
}

void SelectableTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The link under the press is recorded even when the text is not selectable, so links still
    // work in non-selectable views.
    pressedLink_ = linkAt(event->position());
    if (selectable_) {
        anchor_ = positionAt(event->position());
        dragging_ = true;
        setSelection(anchor_, anchor_);
    }
}

void SelectableTextView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        setSelection(anchor_, positionAt(event->position()));
        return;
    }
    // Hover only: while any button is held, the cursor is left as it is.
    if (hasLinks_ && event->buttons() == Qt::NoButton) {
        setCursor(linkAt(event->position()) ? Qt::PointingHandCursor
                                            : (selectable_ ? Qt::IBeamCursor : Qt::ArrowCursor));
    }
}

void SelectableTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    // Takes and clears the pressed link in one step, so it cannot carry over to the next click.
    const std::optional<QUrl> pressed = std::exchange(pressedLink_, std::nullopt);
    // A drag that selected text never opens a link; where the system has a primary selection, the
    // selected text is also put there.
    if (selectionEnd_ > selectionStart_) {
        if (QApplication::clipboard()->supportsSelection()) {
            QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        }
        return;
    }
    // The release must land on the same link as the press, so dragging off a link cancels it.
    if (pressed && linkAt(event->position()) == pressed) {
        emit linkActivated(*pressed);
    }
}

void SelectableTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!selectable_ || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int position = positionAt(event->position());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    finder.setPosition(position);
    // A position already at a word start is kept; otherwise the start moves back to the previous
    // boundary, e.g. position 7 in "hello world" gives start 6 and end 11, selecting "world".
    const int start = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                          ? position
                          : static_cast<int>(finder.toPreviousBoundary());
    finder.setPosition(position);
    const int end = static_cast<int>(finder.toNextBoundary());
    // The boundary finder returns -1 when there is no boundary in that direction; the start is
    // then clamped to 0 and a missing end becomes the end of the text.
    anchor_ = std::max(start, 0);
    dragging_ = false;
    setSelection(anchor_, end < 0 ? static_cast<int>(text_.size()) : end);
}

void SelectableTextView::keyPressEvent(QKeyEvent* event) {
    // Copy is handled even when the view is not selectable; its selection is then empty and
    // copySelection does nothing.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (selectable_ && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectableTextView::focusOutEvent(QFocusEvent* event) {
    // Losing focus to a popup, such as a context menu, keeps the selection; any other focus loss
    // clears it.
    if (event->reason() != Qt::PopupFocusReason) {
        clearSelection();
    }
    QWidget::focusOutEvent(event);
}

void SelectableTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Every font change, including one made through setBaseFont, rebuilds the layout with the
        // new font and its tab width.
        rebuildLayout();
    }
    QWidget::changeEvent(event);
}

}  // namespace ui
