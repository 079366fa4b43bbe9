#include "assistant/ui/widgets/ReorderableListWidget.h"

#include <QDropEvent>

#include <algorithm>

namespace ui {

ReorderableListWidget::ReorderableListWidget(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

void ReorderableListWidget::dropEvent(QDropEvent* event) {
    QList<int> offsets;
    for (const QModelIndex& index : selectionModel()->selectedRows()) offsets.append(index.row());
    std::sort(offsets.begin(), offsets.end());

    // Over the upper half of a row the drop goes in front of it, over the lower half behind it.
    const QPoint position = event->position().toPoint();
    const QModelIndex target = indexAt(position);
    int destination = count();
    if (target.isValid()) {
        const QRect rect = visualRect(target);
        destination = position.y() < rect.center().y() ? target.row() : target.row() + 1;
    }

    // The rows stay where they are until the owner rebuilds the list.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    if (!offsets.isEmpty()) emit moveRequested(offsets, destination);
}

}  // namespace ui
