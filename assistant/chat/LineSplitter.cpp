#include "assistant/chat/LineSplitter.h"

namespace assistant {

QList<QByteArray> LineSplitter::feed(QByteArrayView bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    if (afterCarriageReturn_ && size > 0) {
        afterCarriageReturn_ = false;
        if (bytes[0] == '\n') start = 1;
    }
    for (qsizetype i = start; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') continue;
        pending_.append(bytes.sliced(start, i - start));
        lines.append(std::move(pending_));
        pending_ = QByteArray();
        if (c == '\r') {
            if (i + 1 < size) {
                if (bytes[i + 1] == '\n') ++i;
            } else {
                afterCarriageReturn_ = true;
            }
        }
        start = i + 1;
    }
    if (start < size) pending_.append(bytes.sliced(start));
    return lines;
}

std::optional<QByteArray> LineSplitter::finish() {
    afterCarriageReturn_ = false;
    if (pending_.isEmpty()) return std::nullopt;
    QByteArray last = std::move(pending_);
    pending_ = QByteArray();
    return last;
}

QByteArray joinLines(QByteArrayView bytes) {
    LineSplitter splitter;
    QByteArray joined;
    for (const QByteArray& line : splitter.feed(bytes)) joined += line;
    if (std::optional<QByteArray> last = splitter.finish()) joined += *last;
    return joined;
}

}  // namespace assistant
