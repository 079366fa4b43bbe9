/*
 * Builds the chat request for a prompt or an instruction, filters the favourite model list, and
 * turns a typed key into a prompt number.
 */
#include "assistant/panel/PromptDispatch.h"

#include <algorithm>

namespace assistant::PromptDispatch {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

ChatRequest requestForPrompt(const CustomPrompt& prompt, const QString& selectedText) {
    const QString marker = QString::fromUtf16(kTextMarker);
    // Example: "Translate: {{text}}" with the selection "hi" gives an empty system prompt and the
    // user content "Translate: hi".
    if (!prompt.systemPrompt.contains(marker)) return {prompt.systemPrompt, selectedText};
    // QString::replace scans the original text only, so a marker inside the selection stays.
    QString userContent = prompt.systemPrompt;
    userContent.replace(marker, selectedText);
    return {QString(), userContent};
}

ChatRequest requestForInstruction(const QString& instruction, const QString& selectedText) {
    return {QString(), instruction + QStringLiteral("\n\n") + selectedText};
}

QStringList favoriteModelEntries(const QStringList& favoriteModels) {
    QStringList entries;
    // Keeps the stored order and any duplicates.
    std::copy_if(favoriteModels.begin(), favoriteModels.end(), std::back_inserter(entries),
                 [](const QString& entry) { return !entry.isEmpty(); });
    return entries;
}

std::optional<qsizetype> promptNumberForKey(const QString& characters, qsizetype promptCount) {
    // The sign is skipped only for the digit check; toLongLong still reads it, so "+3" gives 3 and
    // "-3" is rejected below.
    const qsizetype digitsStart = characters.startsWith(u'+') || characters.startsWith(u'-') ? 1 : 0;
    // An empty string or a lone sign yields nothing.
    if (characters.size() == digitsStart) return std::nullopt;
    if (!std::all_of(characters.begin() + digitsStart, characters.end(), isAsciiDigit)) return std::nullopt;
    bool inRange = false;
    // A number too large for 64 bits leaves inRange false.
    const qlonglong number = characters.toLongLong(&inRange, 10);
    if (!inRange || number <= 0) return std::nullopt;
    // Example: with 4 prompts "5" is rejected; with 12 prompts "10" is rejected by the limit of 9.
    if (number > std::min(kDigitKeyPromptLimit, promptCount)) return std::nullopt;
    return static_cast<qsizetype>(number);
}

}  // namespace assistant::PromptDispatch
