// Starts a panel's chat request with the settings as they are when it starts. The key is read from
// the keyring in the background: a request made before the keyring answers shows as loading and
// starts (or finds no key) once it has. Main thread only.
#pragma once

#include "assistant/chat/ChatSettings.h"
#include "assistant/panel/PromptDispatch.h"

namespace assistant {

class AIService;
class SettingsManager;

/// The base URL, key, model and reasoning switch `settings` hold now.
ChatSettings chatSettings(const SettingsManager& settings);

/// Sends `request` on `service` with the settings as they are now, or as they are once the key is
/// known. `settings` must outlive `service`.
void sendChatRequest(AIService& service, SettingsManager& settings, const ChatRequest& request);

}  // namespace assistant
