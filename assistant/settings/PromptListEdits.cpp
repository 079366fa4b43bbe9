/*
 * Edits for the settings window's prompt list that never change the list passed in: each works on
 * a copy and returns it.
 */
#include "assistant/settings/PromptListEdits.h"

#include "assistant/settings/ListMove.h"

#include <algorithm>

namespace assistant::PromptListEdits {

CustomPrompt newPrompt() { return CustomPrompt::make(QStringLiteral("star"), QString(), QStringLiteral("{{text}}")); }

QList<CustomPrompt> moving(const QList<CustomPrompt>& prompts, const QList<int>& offsets, int destination) {
    return movedEntries(prompts, offsets, destination);
}

QList<CustomPrompt> removing(const QList<CustomPrompt>& prompts, const QUuid& id) {
    QList<CustomPrompt> result = prompts;
    // Every prompt with a matching id goes; an unknown id gives back an equal copy.
    result.removeIf([&id](const CustomPrompt& prompt) { return prompt.id == id; });
    return result;
}

QList<CustomPrompt> saving(const QList<CustomPrompt>& prompts, const CustomPrompt& saved) {
    QList<CustomPrompt> result = prompts;
    // Only the first match is replaced; later prompts with the same id stay as they were.
    auto found = std::find_if(result.begin(), result.end(),
                              [&saved](const CustomPrompt& prompt) { return prompt.id == saved.id; });
    if (found != result.end()) {
        *found = saved;
    } else {
        result.append(saved);
    }
    return result;
}

}  // namespace assistant::PromptListEdits
