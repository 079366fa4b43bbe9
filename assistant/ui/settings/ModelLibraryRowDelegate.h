// Draws a row of the model library: the model's display name on one line, cut with "…" where it
// does not fit, and at its end a check in a disc and "已添加" for a favourite or a small "添加"
// button, which it also makes clickable; the focused row of a focused list is framed. No widget per
// row: a list of any length costs only the rows on screen.
#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace ui {

class ModelLibraryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr char kAddTitle[] = "添加";
    static constexpr char kAddedTitle[] = "已添加";

    explicit ModelLibraryRowDelegate(QObject* parent = nullptr);

    /// Where the "添加" button of a row that shows one stands, given the row's rectangle.
    QRect addButtonRect(const QRect& row) const;
    /// Every row is as tall as one with its button, so that adding a model moves no row.
    int rowHeight() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    /// The "添加" button of the row of this model id was clicked.
    void addClicked(const QString& modelId);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QSize buttonSize() const;

    /// The row whose button the mouse went down on.
    QPersistentModelIndex pressed_;
};

}  // namespace ui
