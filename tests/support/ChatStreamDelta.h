// One chat-completions stream event's JSON: a delta carrying `text` under `member` ("content" or
// "reasoning"), as the loopback server sends it after "data: ".
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace testsupport {

inline QByteArray delta(const char* member, const QString& text) {
    const nlohmann::json event{{"choices", {{{"delta", {{member, text.toStdString()}}}}}}};
    return QByteArray::fromStdString(event.dump());
}

}  // namespace testsupport
