// A model-list fetcher for tests that keeps every request until the test answers it, whether or not
// its context still lives: a cancellation that does not get through.
#pragma once

#include "assistant/settings/ModelSelectionController.h"

#include <QPointer>

#include <vector>

namespace testsupport {

class HeldModelListFetcher {
public:
    struct Call {
        QString baseURL;
        QString apiKey;
        QPointer<QObject> context;  // null once the caller cancelled
        std::function<void(const assistant::ModelListResult&)> completion;
    };

    assistant::ModelListFetcher fetcher() {
        return [this](const QString& baseURL, const QString& apiKey, QObject* context,
                      std::function<void(const assistant::ModelListResult&)> completion) {
            calls.push_back({baseURL, apiKey, context, std::move(completion)});
        };
    }

    std::vector<Call> calls;
};

}  // namespace testsupport
