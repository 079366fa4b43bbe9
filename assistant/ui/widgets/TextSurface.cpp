/*
 * Implements selection, copying, link clicks and stepwise layout for the text surface on top of
 * the subclass's block count, blocks and rectangles. A left press finds the block and text
 * position under the pointer with blockAt and positionIn, a drag extends from the stored anchor,
 * and select keeps start and end in order. The selection lives in one block at a time and
 * textBlocksChanged resets it. Painting notes blocks still laying out and queues one
 * continueLayout per event-loop turn, which lays each unfinished block out one step further and
 * reports them through textBlocksLaidOutFurther.
 */
#include "assistant/ui/widgets/TextSurface.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ui {

TextSurface::TextSurface(QWidget* parent) : QWidget(parent) {
    // With click focus, the copy and select-all shortcuts in keyPressEvent reach the widget only
    // after it has been clicked.
    setFocusPolicy(Qt::ClickFocus);
    // Tracking delivers moves with no button held, which mouseMoveEvent uses to switch the cursor
    // over links and selectable text.
    setMouseTracking(true);
}

void TextSurface::paintTextBlocks(QPainter& painter, const QRectF& area) const {
    bool layingOut = false;
    // visitTextBlocksNear may hand over blocks outside `area`, so each rectangle is checked before
    // drawing.
    visitTextBlocksNear(area, [&](int i) {
        const QRectF rect = textBlockRect(i);
        if (!rect.intersects(area)) {
            return true;
        }
        layingOut = layingOut || textBlock(i).isLayingOut();
        if (i == selectedBlock_) {
            textBlock(i).draw(painter, rect, selectionStart_, selectionEnd_, area);
        } else {
            textBlock(i).draw(painter, rect, 0, 0, area);
        }
        return true;
    });
    // layoutQueued_ is mutable so this const paint can set it; however many paints come first, one
    // queued call serves every unfinished block, and it runs after the paint returns rather than
    // inside it.
    if (layingOut && !layoutQueued_) {
        layoutQueued_ = true;
        auto* self = const_cast<TextSurface*>(this);
        QMetaObject::invokeMethod(
            self, [self] { self->continueLayout(); }, Qt::QueuedConnection);
    }
}

void TextSurface::visitTextBlocksNear(const QRectF&, const std::function<bool(int)>& visit) const {
    for (int i = 0; i < textBlockCount(); ++i) {
        if (!visit(i)) {
            return;
        }
    }
}

void TextSurface::continueLayout() {
    // Cleared first, so a block still unfinished after this step queues another turn when the next
    // paint draws it.
    layoutQueued_ = false;
    std::vector<int> laidOut;
    for (int i = 0; i < textBlockCount(); ++i) {
        if (textBlock(i).isLayingOut()) {
            textBlock(i).layOutFurther();
            laidOut.push_back(i);
        }
    }
    if (!laidOut.empty()) {
        textBlocksLaidOutFurther(laidOut);
    }
}

void TextSurface::textBlocksLaidOutFurther(const std::vector<int>&) {
    updateGeometry();
    update();
}

void TextSurface::textBlocksChanged() {
    // Index and positions refer to the old blocks; kept, they could name a block that no longer
    // exists or reach past its text.
    selectedBlock_ = -1;
    anchor_ = selectionStart_ = selectionEnd_ = 0;
    dragging_ = false;
    pressedLink_.reset();
    update();
}

int TextSurface::blockAt(const QPointF& point) const {
    int found = -1;
    visitTextBlocksNear(QRectF(point, QSizeF(1, 1)), [&](int i) {
        if (textBlockRect(i).contains(point)) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

int TextSurface::positionIn(int index, const QPointF& point) const {
    const QRectF rect = textBlockRect(index);
    if (point.y() < rect.top()) {
        return 0;
    }
    if (point.y() >= rect.bottom()) {
        return static_cast<int>(textBlock(index).text().size());
    }
    return textBlock(index).positionAt(point - rect.topLeft(), rect.width());
}

void TextSurface::select(int index, int anchor, int position) {
    selectedBlock_ = index;
    anchor_ = anchor;
    // Example: anchor 8 dragged back to 3 gives start 3 and end 8 while anchor_ stays 8, so
    // dragging forward again grows from 8.
    selectionStart_ = std::min(anchor, position);
    selectionEnd_ = std::max(anchor, position);
    update();
}

QString TextSurface::selectedText() const {
    if (selectedBlock_ < 0 || selectedBlock_ >= textBlockCount()) {
        return {};
    }
    return textBlock(selectedBlock_).text().mid(selectionStart_, selectionEnd_ - selectionStart_);
}

void TextSurface::selectAll(int index) {
    if (index >= 0 && index < textBlockCount() && textBlock(index).isSelectable()) {
        select(index, 0, static_cast<int>(textBlock(index).text().size()));
    }
}

// Keeps the block and anchor but empties the range, so select-all still targets the block clicked
// last.
void TextSurface::clearSelection() { select(selectedBlock_, anchor_, anchor_); }

void TextSurface::copySelection() const {
    const QString selected = selectedText();
    if (!selected.isEmpty()) {
        QApplication::clipboard()->setText(selected);
    }
}

std::optional<QUrl> TextSurface::linkAt(const QPointF& point) const {
    const int index = blockAt(point);
    if (index < 0) {
        return std::nullopt;
    }
    const QRectF rect = textBlockRect(index);
    return textBlock(index).linkAt(point - rect.topLeft(), rect.width());
}

void TextSurface::updateCursor(const QPointF& point) {
    const int index = blockAt(point);
    // A link wins over selectable text, so a link inside a paragraph shows the pointing hand.
    if (index >= 0 && linkAt(point)) {
        setCursor(Qt::PointingHandCursor);
    } else if (index >= 0 && textBlock(index).isSelectable()) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
    }
}

void TextSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembered for the release, which activates it only if the pointer is still on the same URL.
    pressedLink_ = linkAt(event->position());
    const int index = blockAt(event->position());
    if (index >= 0 && textBlock(index).isSelectable()) {
        const int position = positionIn(index, event->position());
        select(index, position, position);
        dragging_ = true;
    } else {
        // A press outside any selectable block drops the selection.
        select(-1, 0, 0);
    }
}

void TextSurface::mouseMoveEvent(QMouseEvent* event) {
    // The drag stays in the block where it began; a pointer above or below that block clamps to
    // its start or end.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        select(selectedBlock_, anchor_, positionIn(selectedBlock_, event->position()));
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        updateCursor(event->position());
    }
}

void TextSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    // exchange clears the pressed link on every path that follows.
    const std::optional<QUrl> pressed = std::exchange(pressedLink_, std::nullopt);
    // A non-empty range means the press became a selection, so no link fires; the text also goes
    // to the system's selection clipboard where one exists.
    if (selectionEnd_ > selectionStart_) {
        if (QApplication::clipboard()->supportsSelection()) {
            QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        }
        return;
    }
    if (pressed && linkAt(event->position()) == pressed) {
        emit linkActivated(*pressed);
    }
}

void TextSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    const int index = blockAt(event->position());
    if (event->button() != Qt::LeftButton || index < 0 || !textBlock(index).isSelectable()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // dragging_ is cleared so a later move with the button held cannot replace the selected word
    // with a drag range.
    const auto [start, end] = textBlock(index).wordAt(positionIn(index, event->position()));
    dragging_ = false;
    select(index, start, end);
}

void TextSurface::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // Targets the block clicked last; with none (-1) selectAll's bounds check does nothing.
        selectAll(selectedBlock_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TextSurface::focusOutEvent(QFocusEvent* event) {
    // A popup taking focus, such as a context menu, keeps the selection so it can still be copied.
    if (event->reason() != Qt::PopupFocusReason) {
        clearSelection();
    }
    QWidget::focusOutEvent(event);
}

}  // namespace ui
