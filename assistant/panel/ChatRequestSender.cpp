/*
 * Sends a chat request at once when the key is loaded. Otherwise it holds the request on the
 * service and races a single-shot timer against the settings' key-loaded signal. Whichever fires
 * first disconnects the key signal and schedules the timer's deletion.
 */
#include "assistant/panel/ChatRequestSender.h"

#include "assistant/chat/AIService.h"
#include "assistant/settings/SettingsManager.h"

#include <QTimer>

#include <memory>

namespace assistant {

ChatSettings chatSettings(const SettingsManager& settings) {
    return {settings.apiBaseURL(), settings.apiKey(), settings.modelName(), settings.enableReasoning()};
}

void sendChatRequest(AIService& service, SettingsManager& settings, const ChatRequest& request,
                     std::chrono::milliseconds keyringWait) {
    if (settings.isApiKeyLoaded()) {
        service.sendRequest(chatSettings(settings), request.systemPrompt, request.userContent);
        return;
    }
    const AIService::HeldRequest held = service.holdForSettings();
    // Whichever comes first, the key or the end of the wait, ends the other.
    auto* wait = new QTimer(&service);
    wait->setSingleShot(true);
    // Shared between both lambdas so that either can cut the key connection, which only exists
    // after connect returns.
    auto keyLoaded = std::make_shared<QMetaObject::Connection>();
    *keyLoaded = QObject::connect(
        &settings, &SettingsManager::apiKeyLoaded, &service, [&service, &settings, held, request, wait, keyLoaded] {
            // Disconnecting first keeps a later key load from sending the held request a second
            // time.
            QObject::disconnect(*keyLoaded);
            wait->deleteLater();
            service.sendHeldRequest(held, chatSettings(settings), request.systemPrompt, request.userContent);
        });
    QObject::connect(wait, &QTimer::timeout, &service, [&service, held, wait, keyLoaded] {
        QObject::disconnect(*keyLoaded);
        wait->deleteLater();
        service.endHeldRequest(held, QString::fromUtf8(kKeyringSilentMessage));
    });
    wait->start(keyringWait);
}

}  // namespace assistant
