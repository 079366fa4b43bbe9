// What one line of a chat-completions event stream says.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace assistant {

struct ChatStreamLine {
    /// The payload was exactly "[DONE]": the stream ends here.
    bool isDone = false;
    /// The first choice's delta texts; empty when absent, not text, or empty.
    QString reasoning;
    QString content;
    /// The message of an {"error":{"message":...}} object in the event.
    std::optional<QString> errorMessage;
    /// The line is no part of an event stream: neither empty, nor a comment, nor a field of an event
    /// (data, event, id, retry). A data field is part of one whatever its payload holds.
    bool isStray = false;
    /// The payload is the start of a JSON object that breaks off where the line ends: a stream
    /// that ends on this line was cut in the middle of an event.
    bool isCutShort = false;

    /// Reads a line. Only lines that begin with "data: " (exactly one space) carry anything; a
    /// payload that is not a JSON object, nests deeper than json::kMaxNesting, or is an event without
    /// a first choice whose "delta" is an object, carries no text.
    static ChatStreamLine parse(QByteArrayView line);
};

}  // namespace assistant
