#include "assistant/ui/widgets/SelectableTextView.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

SelectableTextView::SelectableTextView(QWidget* parent) : TextSurface(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableTextView::changed() {
    textBlocksChanged();
    updateGeometry();
}

void SelectableTextView::setText(const QString& text, const QList<QTextLayout::FormatRange>& formats) {
    block_.setText(text, formats);
    changed();
}

void SelectableTextView::appendText(QStringView text) {
    if (text.isEmpty()) {
        return;
    }
    block_.appendText(text);
    updateGeometry();
    update();
}

void SelectableTextView::setBaseFont(const QFont& font) {
    block_.setFont(font);
    changed();
}

void SelectableTextView::setTextColor(const QColor& color) {
    block_.setColor(color);
    update();
}

void SelectableTextView::setSelectable(bool selectable) {
    block_.setSelectable(selectable);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    changed();
}

void SelectableTextView::setFillsWidth(bool fillsWidth, int minimumWidth, Qt::Alignment alignment) {
    block_.setFillsWidth(fillsWidth, minimumWidth, alignment);
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(fillsWidth ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    changed();
}

QRectF SelectableTextView::textBlockRect(int) const { return QRectF(0, 0, width(), block_.height(width())); }

int SelectableTextView::heightForWidth(int width) const { return static_cast<int>(block_.height(width)); }

QSize SelectableTextView::sizeHint() const {
    // A hidden child takes no room in its parent's layout, which still asks: a long text would be
    // measured whole for nothing.
    if (!isWindow() && isHidden() && !sizePolicy().retainSizeWhenHidden()) {
        return QSize(0, 0);
    }
    if (!block_.fillsWidth()) {
        const qreal natural = block_.naturalWidth();
        const int width = static_cast<int>(std::ceil(std::max(natural, block_.minimumWidth())));
        return QSize(width, static_cast<int>(block_.height(natural)));
    }
    // A text that fills its width asks, once it is shown or was given a size, for the width it has
    // and says how tall it is there: layouts ask for the height at the width hinted, and a long text
    // laid out at a width of its own (its unwrapped width, say, which grows with every fragment of a
    // streamed token) would be laid out whole each time. A text shown again is asked while it is
    // being shown, before it counts as visible: measuring the unwrapped width of a long text there
    // (unfolded after it was hidden, say) would shape all of it at once.
    if ((isVisible() || testAttribute(Qt::WA_Resized)) && width() > 0) {
        return QSize(width(), heightForWidth(width()));
    }
    // Before that, a text that fills its width says only roughly how wide it would be unwrapped: its
    // layout asks for its height at the width it gives it anyway, and measuring a long text (a code
    // block of a megabyte, say) would shape all of it at once.
    return QSize(static_cast<int>(std::ceil(block_.estimatedNaturalWidth())), static_cast<int>(block_.currentHeight()));
}

QSize SelectableTextView::minimumSizeHint() const {
    if (!block_.fillsWidth()) {
        return sizeHint();
    }
    const QFontMetrics metrics(block_.font());
    return QSize(metrics.averageCharWidth() * 4, metrics.height());
}

void SelectableTextView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintTextBlocks(painter, event->rect());
}

SelectableTextView* messageText(const QString& text, const QFont& font, const QColor& colour) {
    auto* view = new SelectableTextView;
    view->setBaseFont(font);
    view->setTextColor(colour);
    view->setText(text);
    return view;
}

}  // namespace ui
