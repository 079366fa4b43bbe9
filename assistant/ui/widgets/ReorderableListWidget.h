// A list whose rows the user reorders by dragging. It moves nothing itself: it reports the dragged
// rows and the target, and its owner rebuilds it from the reordered data. Rows with widgets are as
// wide as the list whenever its width changes, if their size hints ask for no more, and the pointer
// carries the dragged rows as the list shows them, their widgets included.
#pragma once

#include <QListWidget>

namespace ui {

class ReorderableListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit ReorderableListWidget(QWidget* parent = nullptr);

signals:
    /// The rows at `offsets` were dropped in front of the row at `destination` (the row count: at the
    /// end); both count rows before the move.
    void moveRequested(const QList<int>& offsets, int destination);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace ui
