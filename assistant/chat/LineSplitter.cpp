/*
 * Splits in two stages. feed holds back the stream's first bytes until they are known not to be a
 * byte order mark, then split cuts lines, carrying a partial line in pending_ and a trailing CR
 * across calls. finish flushes whatever is left.
 */
#include "assistant/chat/LineSplitter.h"

#include <utility>

namespace assistant {

namespace {

constexpr QByteArrayView kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

QList<QByteArray> LineSplitter::feed(QByteArrayView bytes) {
    if (!streamStart_) return split(bytes);
    QByteArray start = *streamStart_;
    start.append(bytes);
    // Fewer than three bytes that match the start of the mark may still grow into it, so they are
    // held and nothing is returned; a first feed of one byte equal to the mark's first byte, for
    // example, yields no lines.
    if (start.size() < kByteOrderMark.size() && kByteOrderMark.startsWith(start)) {
        streamStart_ = std::move(start);  // perhaps the mark, in pieces
        return {};
    }
    streamStart_.reset();
    if (start.startsWith(kByteOrderMark)) start.remove(0, kByteOrderMark.size());
    return split(start);
}

QList<QByteArray> LineSplitter::split(QByteArrayView bytes) {
    QList<QByteArray> lines;
    if (overflowing_) return lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    if (afterCarriageReturn_ && size > 0) {
        afterCarriageReturn_ = false;
        if (bytes[0] == '\n') start = 1;
    }
    for (qsizetype i = start; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') continue;
        // The length checked is what the line would hold with this piece added; past the limit,
        // the lines already completed in this call are still returned.
        if (!fits(pending_.size() + (i - start))) return overflow(std::move(lines));
        pending_.append(bytes.sliced(start, i - start));
        lines.append(std::move(pending_));
        pending_ = QByteArray();
        if (c == '\r') {
            if (i + 1 < size) {
                if (bytes[i + 1] == '\n') ++i;
            } else {
                // A CR is the last byte of this piece, so an LF that opens the next piece is
                // skipped as its partner.
                afterCarriageReturn_ = true;
            }
        }
        start = i + 1;
    }
    if (start < size) {
        if (!fits(pending_.size() + (size - start))) return overflow(std::move(lines));
        pending_.append(bytes.sliced(start));
    }
    return lines;
}

QList<QByteArray> LineSplitter::overflow(QList<QByteArray> completed) {
    overflowing_ = true;
    pending_ = QByteArray();
    return completed;
}

std::optional<QByteArray> LineSplitter::finish() {
    // A stream that ended within what could be a byte order mark: those bytes are its only line.
    if (streamStart_) pending_ = *std::exchange(streamStart_, std::nullopt);
    afterCarriageReturn_ = false;
    // After an overflow, the line that was cut off is never returned.
    if (overflowing_ || pending_.isEmpty()) return std::nullopt;
    QByteArray last = std::move(pending_);
    pending_ = QByteArray();
    return last;
}

QByteArray joinLines(QByteArrayView bytes, QByteArrayView separator) {
    LineSplitter splitter;
    QList<QByteArray> lines = splitter.feed(bytes);
    if (std::optional<QByteArray> last = splitter.finish()) lines.append(*last);
    return lines.join(separator);
}

}  // namespace assistant
