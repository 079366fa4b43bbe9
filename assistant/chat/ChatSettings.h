// What a chat request takes from the settings, as they are when it starts.
#pragma once

#include <QString>

namespace assistant {

struct ChatSettings {
    QString baseURL;
    QString apiKey;
    QString model;
    bool enableReasoning = false;
};

}  // namespace assistant
