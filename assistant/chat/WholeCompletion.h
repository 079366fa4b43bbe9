// What a chat completion sent whole says. A server that ignores the request's "stream" switch (a
// sloppy proxy, a local server) answers with one JSON object instead of an event stream: its texts
// stand under the first choice's "message" where a stream event has its "delta".
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace assistant {

struct WholeCompletion {
    /// The message's texts; empty when absent, not text, or empty.
    QString reasoning;
    QString content;

    /// The completion `body` holds: a JSON object whose "choices" is a non-empty array of objects,
    /// the first with a "message" object. Absent for any other body. Read as leniently as a stream
    /// event is (CompletionJson.h).
    static std::optional<WholeCompletion> parse(QByteArrayView body);
};

}  // namespace assistant
