// The rows of the model library: the ids the search finds, each known as a favourite or not. A list
// of any length costs its view only the rows on screen; a change of the favourites only repaints.
#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

namespace ui {

class ModelLibraryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole,  ///< the model id
        FavoriteRole,           ///< true for a favourite
    };

    using QAbstractListModel::QAbstractListModel;

    /// Replaces every row.
    void setIds(QStringList ids);
    /// Adds rows at the end.
    void appendIds(const QStringList& ids);

    void setFavorites(const QStringList& favorites);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The display name (DisplayRole), the id, whether it is a favourite, and for accessibility the
    /// display name followed by "，已添加" or "，未添加".
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList ids_;
    QSet<QString> favorites_;
};

}  // namespace ui
