// Why fetching an endpoint's model list gave no list, with the text shown for it.
#pragma once

#include "assistant/network/OpenAIEndpoint.h"

#include <QString>

namespace assistant {

class ModelListFailure {
public:
    enum class Kind {
        httpStatus,       // a status other than 200, with the service's message or "Request failed"
        settingsProblem,  // the base URL or the key give no request
        tooLarge,         // the list ran past its cap
        transport,        // the network layer's failure, in its words
        decoding,         // the body is no JSON
        cancelled,        // never shown
    };

    static ModelListFailure httpStatus(int statusCode, QString message) {
        return {Kind::httpStatus, statusCode, {}, std::move(message)};
    }
    static ModelListFailure settingsProblem(openai::SettingsProblem problem) {
        return {Kind::settingsProblem, 0, problem, {}};
    }
    static ModelListFailure tooLarge() { return {Kind::tooLarge, 0, {}, {}}; }
    static ModelListFailure transport(QString description) { return {Kind::transport, 0, {}, std::move(description)}; }
    static ModelListFailure decoding(QString description) { return {Kind::decoding, 0, {}, std::move(description)}; }
    static ModelListFailure cancelled() { return {Kind::cancelled, 0, {}, QStringLiteral("cancelled")}; }

    Kind kind() const { return kind_; }
    bool isCancellation() const { return kind_ == Kind::cancelled; }
    /// The problem of a `settingsProblem` failure.
    openai::SettingsProblem problem() const { return problem_; }

    /// "HTTP <code>: <message>", the sentence on what to fix in the settings, the cap the list ran
    /// past, or the description of a transport or decoding failure.
    QString localizedDescription() const;

    friend bool operator==(const ModelListFailure&, const ModelListFailure&) = default;

private:
    ModelListFailure(Kind kind, int statusCode, openai::SettingsProblem problem, QString message)
        : kind_(kind), statusCode_(statusCode), problem_(problem), message_(std::move(message)) {}

    Kind kind_;
    int statusCode_;
    openai::SettingsProblem problem_;
    QString message_;
};

}  // namespace assistant
