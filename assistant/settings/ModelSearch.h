// The search of the model library.
#pragma once

#include <QString>
#include <QStringList>

namespace assistant {

/// The ids of `models`, in their order, whose id or display name contains the search text trimmed
/// of white space at both ends, ignoring case. An empty or blank search gives `models` unchanged.
QStringList filteredModels(const QStringList& models, const QString& searchText);

}  // namespace assistant
