#include "assistant/settings/ModelDisplayName.h"

namespace assistant {

QString modelDisplayName(const QString& modelId) {
    const QString trimmed = modelId.trimmed();
    const qsizetype slash = trimmed.indexOf(u'/');
    return slash < 0 ? trimmed : trimmed.sliced(slash + 1);
}

}  // namespace assistant
