// Splits the input into lines as the chat client does, in pieces whose sizes the first byte picks,
// with or without a longest line, and reads each line as a chat-completions stream event. The lines
// must not depend on how the bytes were cut: the same input in one piece gives the same lines. A line
// that carries text or ends the stream is neither stray nor cut short. The whole input is also read
// as the client reads a body without text: as a completion sent whole, and as text or not.
#include "assistant/chat/ChatStreamLine.h"
#include "assistant/chat/LineSplitter.h"
#include "assistant/chat/ReadableText.h"
#include "assistant/chat/WholeCompletion.h"
#include "fuzz/FuzzInput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace {

QList<QByteArray> splitLines(assistant::LineSplitter splitter, QByteArrayView bytes, qsizetype pieceSize) {
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        lines += splitter.feed(bytes.sliced(at, std::min(pieceSize, bytes.size() - at)));
    }
    if (std::optional<QByteArray> last = splitter.finish()) lines += *last;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const QByteArrayView bytes(input.text.data(), static_cast<qsizetype>(input.text.size()));
    // Low five bits: the piece size; high bits: no limit, or a longest line of 16, 64 or 256 bytes.
    const qsizetype pieceSize = (input.switches & 0x1f) + 1;
    const unsigned limit = input.highBits() & 3;
    const qsizetype maxLineBytes = limit == 0 ? assistant::LineSplitter::kUnlimited : qsizetype(4) << (2 * limit);

    const QList<QByteArray> lines = splitLines(assistant::LineSplitter(maxLineBytes), bytes, pieceSize);
    if (lines != splitLines(assistant::LineSplitter(maxLineBytes), bytes, bytes.size() + 1)) {
        fuzz::fail("the lines depend on how the stream was cut");
    }
    for (const QByteArray& line : lines) {
        if (maxLineBytes != assistant::LineSplitter::kUnlimited && line.size() > maxLineBytes) {
            fuzz::fail("a line longer than the longest length came out");
        }
        const assistant::ChatStreamLine event = assistant::ChatStreamLine::parse(line);
        const bool carries = event.isDone || !event.content.isEmpty() || !event.reasoning.isEmpty();
        if (carries && (event.isStray || event.isCutShort)) {
            fuzz::fail("a line that carries something is taken for stray or cut short");
        }
    }
    assistant::WholeCompletion::parse(bytes);
    assistant::isReadableText(bytes);
    return 0;
}
