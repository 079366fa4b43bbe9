// How a model id is shown: without its vendor prefix.
#pragma once

#include <QString>

namespace assistant {

/// The id trimmed of white space and line breaks at both ends; when it contains "/", everything
/// after the first "/" ("openai/gpt-4o" → "gpt-4o", "a/b/c" → "b/c", "vendor/" → "").
QString modelDisplayName(const QString& modelId);

}  // namespace assistant
