/*
 * Construct one before rebuilding the rows and call restore after. The constructor notes the
 * scroll value and, when the pointer is over a row, that row's role data and its top in the
 * viewport. restore moves the scroll bar by the distance the first row with equal data has moved.
 */
#include "assistant/ui/widgets/ListScrollAnchor.h"

#include <QCursor>
#include <QListWidget>
#include <QScrollBar>

namespace ui {

ListScrollAnchor::ListScrollAnchor(QListWidget& list, int role)
    : list_(list), role_(role), scrollValue_(list.verticalScrollBar()->value()) {
    const QPoint pointer = list.viewport()->mapFromGlobal(QCursor::pos());
    // A pointer outside the viewport notes no row, so restore falls back to the scroll value.
    if (!list.viewport()->rect().contains(pointer)) return;
    if (const QListWidgetItem* item = list.itemAt(pointer)) {
        rowUnderPointer_ = item->data(role_);
        rowTop_ = list.visualItemRect(item).top();
    }
}

void ListScrollAnchor::restore() {
    // The new rows' places and the scroll range are only known once the view has laid them out.
    list_.doItemsLayout();
    QScrollBar* bar = list_.verticalScrollBar();
    if (rowUnderPointer_.isValid()) {
        for (int row = 0; row < list_.count(); ++row) {
            const QListWidgetItem* item = list_.item(row);
            if (item->data(role_) != rowUnderPointer_) continue;
            // A row that was at 40 and is now at 100 scrolls the view by 60, bringing it back to
            // 40.
            bar->setValue(bar->value() + list_.visualItemRect(item).top() - rowTop_);
            return;
        }
    }
    bar->setValue(scrollValue_);
}

}  // namespace ui
