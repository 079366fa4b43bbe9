// Keeps a list steady while its rows are rebuilt from changed data: the row under the pointer
// stays under the pointer, or, with no row there (or that row gone), the scroll position stays.
// Rows are recognised by their data in one item role. Lists that use it scroll per pixel.
#pragma once

#include <QVariant>

class QListWidget;

namespace ui {

class ListScrollAnchor {
public:
    /// Notes `list`'s scroll position and the row under the pointer, known by its `role` data.
    explicit ListScrollAnchor(QListWidget& list, int role = Qt::UserRole);

    /// Once the rows are rebuilt: brings the noted row back to where it was in the view, or else
    /// the scroll position (as far as the new rows reach).
    void restore();

private:
    QListWidget& list_;
    int role_;
    int scrollValue_ = 0;
    QVariant rowUnderPointer_;
    int rowTop_ = 0;
};

}  // namespace ui
