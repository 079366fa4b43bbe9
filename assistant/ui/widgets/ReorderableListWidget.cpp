#include "assistant/ui/widgets/ReorderableListWidget.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>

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

void ReorderableListWidget::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // The rows' widgets follow the width at once: the list lays its rows out anew when its height
    // changes, not its width, and not at all while a layout is pending.
    if (event->size().width() != event->oldSize().width()) updateEditorGeometries();
}

void ReorderableListWidget::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    QMimeData* mime = model()->mimeData(rows);
    if (!mime) return;

    // The rows as they stand in the list, the selection's colour and the rows' widgets with it.
    QRect area;
    for (const QModelIndex& row : rows) area = area.united(visualRect(row));
    area = area.intersected(viewport()->rect());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!area.isEmpty()) {
        drag->setPixmap(viewport()->grab(area));
        const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos()) - area.topLeft();
        drag->setHotSpot(
            QPoint(std::clamp(pointer.x(), 0, area.width() - 1), std::clamp(pointer.y(), 0, area.height() - 1)));
    }
    // The rows stay where they are whatever the drop does: the owner moves the data.
    drag->exec(supportedActions, defaultDropAction());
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
