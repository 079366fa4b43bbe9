#include "assistant/panel/ChatRequestSender.h"

#include "assistant/chat/AIService.h"
#include "assistant/settings/SettingsManager.h"

namespace assistant {

ChatSettings chatSettings(const SettingsManager& settings) {
    return {settings.apiBaseURL(), settings.apiKey(), settings.modelName(), settings.enableReasoning()};
}

void sendChatRequest(AIService& service, SettingsManager& settings, const ChatRequest& request) {
    if (settings.isApiKeyLoaded()) {
        service.sendRequest(chatSettings(settings), request.systemPrompt, request.userContent);
        return;
    }
    const AIService::HeldRequest held = service.holdForSettings();
    QObject::connect(
        &settings, &SettingsManager::apiKeyLoaded, &service,
        [&service, &settings, held, request] {
            service.sendHeldRequest(held, chatSettings(settings), request.systemPrompt, request.userContent);
        },
        Qt::SingleShotConnection);
}

}  // namespace assistant
