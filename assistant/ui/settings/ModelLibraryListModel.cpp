/*
 * A flat list model of model ids plus a set of favourite ids. The views read display text, id,
 * favourite flag and accessible text through data(). setIds resets the whole model, appendIds
 * inserts rows at the end, and setFavorites only signals dataChanged for the two roles that depend
 * on favourites.
 */
#include "assistant/ui/settings/ModelLibraryListModel.h"

#include "assistant/settings/ModelDisplayName.h"

namespace ui {

// A reset makes attached views drop their rows, current index and scroll range and fetch
// everything again.
void ModelLibraryListModel::setIds(QStringList ids) {
    beginResetModel();
    ids_ = std::move(ids);
    endResetModel();
}

void ModelLibraryListModel::appendIds(const QStringList& ids) {
    if (ids.isEmpty()) return;
    // Example: with 5 rows, appending 3 announces rows 5 to 7.
    beginInsertRows(QModelIndex(), static_cast<int>(ids_.size()), static_cast<int>(ids_.size() + ids.size() - 1));
    ids_ += ids;
    endInsertRows();
}

void ModelLibraryListModel::setFavorites(const QStringList& favorites) {
    // The comparison is between sets, so a reorder or a duplicate in the favourites triggers no
    // repaint.
    QSet<QString> set(favorites.begin(), favorites.end());
    if (set == favorites_) return;
    favorites_ = std::move(set);
    // An empty list is skipped, because index(-1) would be invalid.
    if (!ids_.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(ids_.size()) - 1), {FavoriteRole, Qt::AccessibleTextRole});
}

int ModelLibraryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

QVariant ModelLibraryListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end and invalid indexes give an empty QVariant for every role.
    if (!index.isValid() || index.row() >= ids_.size()) return {};
    const QString& id = ids_[index.row()];
    switch (role) {
        case Qt::DisplayRole: return assistant::modelDisplayText(id);
        case IdRole: return id;
        case FavoriteRole: return favorites_.contains(id);
        // What a screen reader says of the row: the name, and whether the model is added.
        case Qt::AccessibleTextRole:
            return assistant::modelDisplayText(id) +
                   QString::fromUtf8(favorites_.contains(id) ? "，已添加" : "，未添加");
        default: return {};
    }
}

}  // namespace ui
