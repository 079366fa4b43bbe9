// The edits the settings window makes to the prompt list. Each returns the new list; the caller
// writes it back to the settings.
#pragma once

#include "assistant/settings/CustomPrompt.h"

#include <QList>

namespace assistant::PromptListEdits {

/// What "添加提示词" opens in the editor: a new id, the icon text "star", no title and the prompt
/// text "{{text}}".
CustomPrompt newPrompt();

/// The prompts at `offsets` moved in front of the one at `destination` (see movedEntries).
QList<CustomPrompt> moving(const QList<CustomPrompt>& prompts, const QList<int>& offsets, int destination);

/// Without every prompt that carries `id`.
QList<CustomPrompt> removing(const QList<CustomPrompt>& prompts, const QUuid& id);

/// The first prompt with the saved prompt's id replaced by it in place, or the saved prompt appended
/// when none has that id.
QList<CustomPrompt> saving(const QList<CustomPrompt>& prompts, const CustomPrompt& saved);

}  // namespace assistant::PromptListEdits
