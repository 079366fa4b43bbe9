/*
 * Filters model ids by trimmed search text. Each id matches case-insensitively against its full id
 * or its display name, compared as UTF-8 bytes.
 */
#include "assistant/settings/ModelSearch.h"

#include "Markdown/Infrastructure/Unicode.h"
#include "assistant/settings/ModelDisplayName.h"

namespace assistant {

QStringList filteredModels(const QStringList& models, const QString& searchText) {
    const QString query = searchText.trimmed();
    // A blank query returns the input list itself, without copying its entries one by one.
    if (query.isEmpty()) return models;
    // The query is converted once; each model is converted for every call.
    const std::string queryBytes = query.toStdString();
    QStringList result;
    for (const QString& model : models) {
        if (markdown::unicode::containsIgnoringCase(model.toStdString(), queryBytes) ||
            markdown::unicode::containsIgnoringCase(modelDisplayName(model).toStdString(), queryBytes)) {
            result.append(model);
        }
    }
    return result;
}

}  // namespace assistant
