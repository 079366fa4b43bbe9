// Starts a panel's chat request with the settings as they are when it starts. The key is read from
// the keyring in the background: a request made before the keyring answers shows as loading and
// starts (or finds no key) once it has; when the keyring does not answer within a while, the
// request ends with a message saying so. Main thread only.
#pragma once

#include "assistant/chat/ChatSettings.h"
#include "assistant/panel/PromptDispatch.h"

#include <chrono>

namespace assistant {

/// How long a request waits for the keyring to give the key.
inline constexpr std::chrono::milliseconds kKeyringWait{30'000};
/// Shown when the keyring has not given the key within kKeyringWait.
inline constexpr char kKeyringSilentMessage[] = "钥匙串 30 秒内没有响应，未能读取 API Key。请确认钥匙串已解锁后重试。";

class AIService;
class SettingsManager;

/// The base URL, key, model and reasoning switch `settings` hold now.
ChatSettings chatSettings(const SettingsManager& settings);

/// Sends `request` on `service` with the settings as they are now, or as they are once the key is
/// known; when it is still unknown after `keyringWait`, ends the request with kKeyringSilentMessage.
/// `settings` must outlive `service`.
void sendChatRequest(AIService& service, SettingsManager& settings, const ChatRequest& request,
                     std::chrono::milliseconds keyringWait = kKeyringWait);

}  // namespace assistant
