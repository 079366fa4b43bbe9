/*
 * Paints each model-library row and turns mouse presses on its painted "添加" button into
 * addClicked. The button's rectangle comes from buttonSize, which measures the caption font with
 * the application style. That same size drives rowHeight, addButtonRect, paint and editorEvent, so
 * what is drawn and what is hit-tested agree. pressed_ remembers the row a press landed on, so a
 * click counts only if the release happens on the same row's button.
 */
#include "assistant/ui/settings/ModelLibraryRowDelegate.h"

#include "assistant/ui/settings/ModelLibraryListModel.h"
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace ui {

namespace {

constexpr int kSideMargin = 6;
constexpr int kVerticalMargin = 2 + 2;
constexpr int kSpacing = 10;
constexpr int kMarkSpacing = 3;

// The text is cut at the first CR, LF, line separator or paragraph separator, and "…" is added:
// "a\nb" becomes "a…". Single-line text is returned unchanged.
QString firstLine(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    const qsizetype at = text.indexOf(lineBreak);
    return at < 0 ? text : text.first(at) + QChar(0x2026);
}

QStyle* styleOf(const QStyleOptionViewItem* option) {
    // A style option without a widget falls back to the application style.
    return option && option->widget ? option->widget->style() : QApplication::style();
}

}  // namespace

ModelLibraryRowDelegate::ModelLibraryRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize ModelLibraryRowDelegate::buttonSize() const {
    QStyleOptionButton button;
    button.text = QString::fromUtf8(kAddTitle);
    button.fontMetrics = QFontMetrics(captionFont());
    const QSize text = button.fontMetrics.size(Qt::TextShowMnemonic, button.text);
    // expandedTo(0, 0) keeps both dimensions non-negative.
    return QApplication::style()->sizeFromContents(QStyle::CT_PushButton, &button, text).expandedTo(QSize(0, 0));
}

int ModelLibraryRowDelegate::rowHeight() const { return buttonSize().height() + 2 * kVerticalMargin; }

QRect ModelLibraryRowDelegate::addButtonRect(const QRect& row) const {
    // QRect::right() is left + width − 1, which is why 1 is added back. Example: a row at x 0 with
    // width 300 has right() 299; a 60-wide button starts at 299−6−60+1 = 234 and ends at 293,
    // leaving 6 pixels of margin. The button is centred vertically.
    const QSize size = buttonSize();
    return {row.right() - kSideMargin - size.width() + 1, row.top() + (row.height() - size.height()) / 2, size.width(),
            size.height()};
}

QSize ModelLibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // As wide as the list makes it: the name is cut to fit.
    return {0, std::max(rowHeight(), option.fontMetrics.height() + 2 * kVerticalMargin)};
}

void ModelLibraryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // save/restore keeps the font and pen changes below from leaking into the view's other
    // painting.
    painter->save();
    const QRect row = option.rect;
    const bool favorite = index.data(ModelLibraryListModel::FavoriteRole).toBool();
    // trailingLeft moves leftward from the right margin past the mark or the button; the name gets
    // whatever is left of it.
    int trailingLeft = row.right() - kSideMargin;
    if (favorite) {
        const QFont caption = captionFont();
        const QFontMetrics metrics(caption);
        const QString added = QString::fromUtf8(kAddedTitle);
        const int markSide = metrics.height();
        // Mark width is one caption line height for the square symbol, then the spacing, then the
        // width of "已添加".
        const int width = markSide + kMarkSpacing + metrics.horizontalAdvance(added);
        trailingLeft -= width;
        const QRect area(trailingLeft, row.top(), width, row.height());
        paintSymbol(*painter, Symbol::checkmarkCircleFill,
                    QRectF(area.left(), area.top() + (area.height() - markSide) / 2.0, markSide, markSide),
                    secondaryColour());
        painter->setFont(caption);
        painter->setPen(secondaryColour());
        painter->drawText(area.adjusted(markSide + kMarkSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, added);
    } else {
        QStyleOptionButton button;
        button.initFrom(option.widget);
        button.rect = addButtonRect(row);
        button.text = QString::fromUtf8(kAddTitle);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        // The button looks pressed only while the mouse is held on this row's button.
        if (pressed_.isValid() && pressed_ == index) button.state |= QStyle::State_Sunken;
        if (option.state & QStyle::State_HasFocus) button.state |= QStyle::State_HasFocus;
        button.fontMetrics = QFontMetrics(captionFont());
        painter->setFont(captionFont());
        styleOf(&option)->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
        trailingLeft = button.rect.left();
    }
    const QRect name(row.left() + kSideMargin, row.top(),
                     std::max(0, trailingLeft - kSpacing - row.left() - kSideMargin), row.height());
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    const QString text = firstLine(index.data(Qt::DisplayRole).toString());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, name.width()));
    // The row that Enter and Space act on.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(option.widget);
        focus.rect = row.adjusted(1, 1, -1, -1);
        focus.state = option.state;
        focus.backgroundColor = option.palette.color(QPalette::Base);
        styleOf(&option)->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

bool ModelLibraryRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    // A double-click counts as a press, so the second click of a quick pair can also add.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release) return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool onButton = mouse->button() == Qt::LeftButton &&
                          !index.data(ModelLibraryListModel::FavoriteRole).toBool() &&
                          addButtonRect(option.rect).contains(mouse->position().toPoint());
    if (press) {
        // Only a left press on a non-favourite row's button is consumed. Any other press clears
        // pressed_ and returns false, so the view handles it as usual.
        pressed_ = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return onButton;
    }
    // A click needs both press and release on the same row's button; moving off the button before
    // releasing cancels it. A persistent index of a removed row is invalid, so it cannot match.
    const bool clicked = onButton && pressed_.isValid() && pressed_ == index;
    pressed_ = QPersistentModelIndex();
    if (clicked) emit addClicked(index.data(ModelLibraryListModel::IdRole).toString());
    return clicked;
}

}  // namespace ui
