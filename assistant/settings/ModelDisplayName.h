// How a model id is shown: without its vendor prefix, and as the text it is, whatever it holds.
#pragma once

#include <QString>

namespace assistant {

/// The id trimmed of white space and line breaks at both ends; when it contains "/", everything
/// after the first "/" ("openai/gpt-4o" → "gpt-4o", "a/b/c" → "b/c", "vendor/" → "").
QString modelDisplayName(const QString& modelId);

/// The display name of the id as every menu, label, tooltip and list row shows it: each character as
/// written, and none that acts on the text around it. Control characters, line and paragraph
/// separators and the bidirectional formatting characters show as their code in brackets (a tab as
/// "[U+0009]", a right-to-left override as "[U+202E]"); a name that holds right-to-left text is
/// isolated (U+2068 … U+2069), so that it reads in its own direction and moves nothing beside it.
/// Markup and "&" are text here: a widget that would read them shows them as text (a tooltip as
/// plain text, a menu item with "&&").
QString modelDisplayText(const QString& modelId);

}  // namespace assistant
