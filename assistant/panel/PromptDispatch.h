// What a chosen prompt or a custom instruction sends, and the small text rules of the prompt list.
#pragma once

#include "assistant/settings/CustomPrompt.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace assistant {

/// The two texts of a chat request. An empty system prompt sends the user content alone.
struct ChatRequest {
    QString systemPrompt;
    QString userContent;

    friend bool operator==(const ChatRequest&, const ChatRequest&) = default;
};

namespace PromptDispatch {

/// Marks where a prompt wants the selected text.
inline constexpr char16_t kTextMarker[] = u"{{text}}";

/// A prompt whose text holds the marker (exact case) becomes the user message, with every marker
/// replaced by the selection and no system message; the inserted selection is not searched again.
/// Any other prompt is the system message and the selection the user message.
ChatRequest requestForPrompt(const CustomPrompt& prompt, const QString& selectedText);

/// The instruction, two line feeds and the selection, as the user message alone.
ChatRequest requestForInstruction(const QString& instruction, const QString& selectedText);

/// The favourite models without their empty entries, in stored order (neither trimmed nor made
/// unique).
QStringList favoriteModelEntries(const QStringList& favoriteModels);

/// The digit keys reach the first nine prompts.
inline constexpr qsizetype kDigitKeyPromptLimit = 9;

/// The prompt (counted from 1) that a key with these characters picks among `promptCount`
/// prompts: the characters must read as a whole decimal number (an optional sign, ASCII digits,
/// within 64 bits) from 1 to the smaller of 9 and the count. Nothing otherwise.
std::optional<qsizetype> promptNumberForKey(const QString& characters, qsizetype promptCount);

}  // namespace PromptDispatch
}  // namespace assistant
