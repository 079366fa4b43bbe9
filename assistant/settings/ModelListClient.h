// Fetches the ids of the models an OpenAI-style endpoint lists: GET "<base>/models", where <base> is
// the base URL without leading or trailing slashes and with one "/v1".
#pragma once

#include "assistant/settings/ModelListFailure.h"

#include <QStringList>

#include <functional>
#include <variant>

class QNetworkAccessManager;
class QObject;

namespace assistant {

using ModelListResult = std::variant<QStringList, ModelListFailure>;

class ModelListClient {
public:
    /// A longer list is not read.
    static constexpr qsizetype kMaxListBytes = 16 * 1024 * 1024;
    /// Error bodies are read up to this many bytes.
    static constexpr qsizetype kMaxErrorBodyBytes = 1024 * 1024;
    /// A transfer that stalls this long ends as timed out.
    static constexpr int kTimeoutMSecs = 10'000;

    /// Transfers go through `session`, which must outlive every fetch.
    explicit ModelListClient(QNetworkAccessManager& session) : session_(&session) {}

    /// Fetches the ids, sorted by their UTF-8 bytes. `completion` runs once, later, on this thread;
    /// when `context` is destroyed first the transfer is aborted and it never runs.
    void fetch(const QString& baseURL, const QString& apiKey, QObject* context,
               std::function<void(const ModelListResult&)> completion) const;

private:
    QNetworkAccessManager* session_;
};

}  // namespace assistant
